#pragma once
// A multipart/form-data body: text fields and files, in the order they were added.

#include <optional>
#include <string>
#include <vector>

namespace platform::http {

struct MultipartPart {
    std::string name;
    std::string value;                    // the field's text or the file's bytes
    std::optional<std::string> fileName;  // set for files
    std::string contentType;              // files only; empty means application/octet-stream
};

class Multipart {
public:
    Multipart& addField(std::string name, std::string value);
    Multipart& addFile(std::string name, std::string fileName, std::string bytes,
                       std::string contentType = {});

    const std::vector<MultipartPart>& parts() const { return _parts; }

    struct Encoded {
        std::string bytes;
        std::string contentType;  // "multipart/form-data; boundary=…"
    };
    // Encodes under a fresh random boundary that occurs in no part.
    Encoded encode() const;

private:
    std::vector<MultipartPart> _parts;
};

// Makes a name safe inside a quoted header parameter: '"', CR and LF become %22, %0D
// and %0A (what browsers send), so a file name cannot end the header or add one.
std::string quotedParameterValue(const std::string& text);

}  // namespace platform::http
