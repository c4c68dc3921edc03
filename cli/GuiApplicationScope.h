#pragma once

#include <memory>
#include <string>

class QGuiApplication;

// A Qt application for as long as it lives, when the process has none: the
// command line's plot and report files need one (fonts, painting), on the
// offscreen platform unless QT_QPA_PLATFORM names another. Qt's own notes
// are kept off standard error, and the process's C locale is restored.
class GuiApplicationScope {
public:
    GuiApplicationScope();
    ~GuiApplicationScope();
    GuiApplicationScope(const GuiApplicationScope&) = delete;
    GuiApplicationScope& operator=(const GuiApplicationScope&) = delete;

private:
    // The application keeps references to these for its whole life.
    static inline char s_name[] = "halvemorrin-fit";
    static inline char* s_argv[] = {s_name, nullptr};
    static inline int s_argc = 1;

    std::string m_locale;
    std::unique_ptr<QGuiApplication> m_application;
};
