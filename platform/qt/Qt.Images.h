#pragma once
// Images stored in the program: PNG files embedded as Qt resources (the program's RCDATA).
// A resource name "ERROR_64" is the embedded file ":/icons/ERROR_64.png".

#include "platform/rtl/Rtl.Exceptions.h"

#include <QImage>

#include <string>

// A named resource that the program does not carry: "Resource <NAME> not found".
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& AResourceName) : Exception("Resource " + AResourceName + " not found") {}
};

namespace vcl {

// The embedded file that holds the image resource AResourceName.
std::string ImageResourcePath(const std::string& AResourceName);

// Loads the PNG image of a named resource. Raises EResNotFound when the program carries no such
// resource, and Exception when its content is not a readable PNG image.
QImage LoadPngResource(const std::string& AResourceName);

}  // namespace vcl
