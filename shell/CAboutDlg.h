#pragma once

#include <QDialog>

// "About Halvemorrin": the application icon, the name and version, what the
// program does, and credits for the libraries it is built on.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
