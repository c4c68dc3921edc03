#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

// The one way the program writes a file: the document's Save, the window's
// plot export and report, the command line's --out and --plot.
//
// A regular file (or a new one) is replaced the way editors save, with
// QSaveFile: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target once complete, so a failure
// leaves the old file byte for byte as it was. The target keeps its
// permissions (and, where the saver may, its owner); a file its owner made
// read-only is not replaced; saving through a symbolic link writes the file
// it points to. Where the folder cannot be written but the file can, the
// file is written in place instead (the atomic way is impossible there); a
// failure part way then leaves it damaged, and the result says so.
//
// What is not a regular file is never replaced: a named pipe, a terminal or
// a device (/dev/null, /dev/stdout) is written through, as a shell's
// redirection would; a folder is refused.

struct SaveFileOptions {
    // Writing into a named pipe waits for a reader, as a shell's redirection
    // does (the command line); false refuses at once when no program is
    // reading it (the window, which must not freeze).
    bool waitForReader = true;
};

struct SaveFileResult {
    bool saved = false;
    // Why the save failed, without the file's name (the caller names it
    // once): "Permission denied", "No such file or directory", ...
    std::string reason;
    // After a failure: true when the file at the path is exactly as it was
    // before (or still absent), false when it was written in place or
    // through and is now damaged.
    bool unchanged = true;
};

// The writer hands its bytes to this in pieces of any size; false once the
// file cannot take them, and the writer should then stop.
using SaveSink = std::function<bool(std::string_view bytes)>;

// Saves what produce writes into sink to path (in the file system's
// encoding). produce returns false when it stopped early.
SaveFileResult SaveFile(const std::string& path, const std::function<bool(const SaveSink& sink)>& produce,
                        const SaveFileOptions& options = {});

// Saves bytes already made in memory (a picture, a report) with SaveFile.
SaveFileResult SaveBytes(const std::string& path, std::string_view bytes, const SaveFileOptions& options = {});

// The same from the window: a path as the user chose it, which must not
// wait for a reader of a named pipe.
SaveFileResult SaveBytesFromWindow(const QString& path, const QByteArray& bytes);

// Saves points (x, y pairs; an odd last value is ignored) as a points file
// (WritePointsText) with SaveFile. Fails, saying why, when there is no point,
// too many, or a coordinate that is not finite (PointsSaveProblem), and when
// the save fails.
SaveFileResult SavePointsFile(const std::string& path, const std::vector<double>& points,
                              const SaveFileOptions& options = {});

// SavePointsFile with the default options: true when saved; otherwise
// errorMessage (when given) says why, without the path, which the caller
// names once.
bool WritePoints(const std::string& path, const std::vector<double>& points, std::string* errorMessage = nullptr);
