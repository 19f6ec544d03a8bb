/*
 * Decodes an image file, narrows it if needed and encodes it again in memory, returning the bytes
 * with a name whose extension fits a changed format.
 */
#include "budget/features/transaction/image_picker.h"

#include <filesystem>
#include <stdexcept>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

namespace budget {

PickedImage reencodeImageFile(const std::string& path, int quality, int maxWidth) {
    QImageReader reader(QString::fromStdString(path));
    // The orientation stored in the file must be applied while reading, because the pixels are
    // written anew.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    // Zero or less means no limit, and small images are never enlarged. With a limit of 1000,
    // 4000x3000 becomes 1000x750.
    if (maxWidth > 0 && image.width() > maxWidth) {
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    }

    std::string name = std::filesystem::path(path).filename().string();
    QByteArray outFormat = format;
    const bool keeps = (format == "jpeg" || format == "jpg" || format == "png" || format == "webp") &&
                       QImageWriter::supportedImageFormats().contains(format);
    if (!keeps) {
        outFormat = "jpeg";
        // Only the last extension goes: "a.b.gif" becomes "a.b.jpg".
        const auto dot = name.rfind('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".jpg";
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, outFormat);
    writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error(writer.errorString().toStdString());
    return {name, bytes.toStdString()};
}

}  // namespace budget
