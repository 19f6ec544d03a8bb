/*
 * Keeps one folder path for the whole process, set while the arguments are parsed and read
 * whenever a picture is saved.
 */
#include "testkit/pictures.h"

#include <cstring>

namespace testkit {
namespace {

QString& folder() {
    static QString path = QStringLiteral("screenshots");
    return path;
}

}  // namespace

// Closes the gaps in place: "prog --out shots -v" becomes "prog -v" and argc drops from 4 to 2. A
// last --out without a value stays.
void takePictureFolder(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            folder() = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

QDir pictureDir() {
    QDir dir(folder());
    dir.mkpath(QStringLiteral("."));
    return dir;
}

}  // namespace testkit
