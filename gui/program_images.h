#pragma once
// The program's pictures: bitmaps of its templates and its window icon.
#include <QPixmap>

// Lets the dialogs find the bitmaps their templates name; idempotent.
void InstallProgramImages();
QPixmap ProgramIcon(int id);
