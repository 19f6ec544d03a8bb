#pragma once
// The folder the picture programs write into. scripts/screenshots runs each of them with
// --out DIR; their cases save <module>-<screen>-<theme>.png there for a person to review.

#include <QtCore/QDir>

namespace testkit {

// Takes "--out DIR" out of the arguments and keeps DIR (made when missing) as the folder.
void takePictureFolder(int& argc, char** argv);

// The folder given by --out; "screenshots" in the current folder when none was.
QDir pictureDir();

}  // namespace testkit
