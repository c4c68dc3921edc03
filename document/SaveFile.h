#pragma once

#include <chrono>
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
// (a full disk, a producer that gives up, a cancel) leaves the old file byte
// for byte as it was. The replacement keeps the target's whole mode (set-id
// and sticky bits included) and, where the saver may, its owner; a file its
// owner made read-only is not replaced (root may replace anything). Saving
// through a symbolic link writes the file it points to and keeps the link.
// The replacement is a new file, so other hard links to the old one keep
// the old content. Where the folder cannot be written but the file can, the
// file is written in place instead (the atomic way is impossible there); a
// failure part way then leaves it damaged, and the result says so.
//
// What is not a regular file is never replaced: a named pipe, a terminal or
// a device (/dev/null, /dev/stdout) is written through, as a shell's
// redirection would; a folder is refused. A reader of a named pipe that
// goes away is a failure, not a signal: the window ignores SIGPIPE (the
// command line keeps the usual death by it).

struct SaveFileOptions {
    // Writing into a named pipe waits for a reader, as a shell's redirection
    // does (the command line); false refuses at once when no program is
    // reading it, and writes without blocking (the window, which must not
    // freeze).
    bool waitForReader = true;
    // Without waitForReader: how long a named pipe or a device may take no
    // byte at all before the save gives up.
    std::chrono::milliseconds stallTimeout{5000};
    // Asked between pieces and while waiting on a pipe; true stops the save
    // as a failure, the old file unchanged (a save running on a worker).
    std::function<bool()> cancelled;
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

// The options of the window's saves: no waiting for a reader of a named
// pipe, nor on one that stops taking the bytes.
SaveFileOptions WindowSaveOptions();

// The same from the window: a path as the user chose it, with
// WindowSaveOptions.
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
