#pragma once

// The identifiers of the program's commands. They name the commands in the
// saved toolbar layouts and in the settings, so they never change.
enum class CommandId : int {
    None = 0,  // a separator in a toolbar layout

    FileNew = 57600,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrint = 57607,
    FileRecentFirst = 57616,  // the recent-file entries, 57616 ... 57619
    AppExit = 57665,

    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    EditRedo = 57644,

    AppAbout = 57664,
    NextPane = 57680,
    PrevPane = 57681,

    ViewToolbars = 59392,
    ViewStatusBar = 59393,
    ViewOutput = 149,
    Customize = 126,

    LookWindows2000 = 210,
    LookOfficeXP = 211,
    LookWindowsXP = 212,
    LookOffice2003 = 213,
    LookVS2005 = 214,
    LookOffice2007Blue = 215,
    LookOffice2007Black = 216,
    LookOffice2007Silver = 217,
    LookOffice2007Aqua = 218,

    GenerateTestLine = 32771,
    GenerateTestCircle = 32772,
    GenerateTestEllipse = 32773,
    ToolsOptions = 32781,
    ViewZoomToFit = 32790,
    FileImportPoints = 32791,
    FileExportPlot = 32792,
    FileSaveReport = 32793,
    // The results as CSV and the drawing as DXF.
    FileExportResults = 32810,
    FileExportDxf = 32811,
    // The points the outlier test flags left out, and the fit made again.
    ToolsExcludeFlagged = 32812,

    FirstUserToolBar = 59432,  // the user's own toolbars, 59432 ... 59441
    LastUserToolBar = 59441,
};

constexpr int ToInt(CommandId id)
{
    return static_cast<int>(id);
}

// Recent files kept in the File menu.
constexpr int kRecentFileCount = 4;
