#pragma once
// Where the transaction form gets a receipt photo: the camera or the gallery (on the
// desktop, an image file). The picker reduces the photo before the form reads it.

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace budget {

enum class ImageSource { camera, gallery };

struct PickedImage {
    std::string name;   // the picked file's name, without folders
    std::string bytes;  // the photo as it is to be stored and sent
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // None when the user cancels; throws std::runtime_error with the reason when the
    // picked file cannot be read as an image.
    virtual QCoro::Task<std::optional<PickedImage>> pick(ImageSource source, int quality, int maxWidth) = 0;
};

// The image file at `path`, turned upright, at most `maxWidth` wide and encoded again
// at `quality` (a format that cannot be written becomes JPEG, and its name ".jpg").
// Throws std::runtime_error with the reader's reason.
PickedImage reencodeImageFile(const std::string& path, int quality, int maxWidth);

}  // namespace budget
