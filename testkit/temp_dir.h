#pragma once
// A temporary directory that disappears with the object.

#include <string>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

namespace testkit {

class TempDir {
public:
    TempDir() : _dir(QDir::tempPath() + QStringLiteral("/zavrik-test-XXXXXX")) {}
    std::string path() const { return _dir.path().toStdString(); }
    QString qpath() const { return _dir.path(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir _dir;
};

}  // namespace testkit
