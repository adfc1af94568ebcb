/*
 * Maps a resource name to the embedded file under ":/icons/" and loads it as PNG. A name with no
 * such file, the empty name included, raises EResNotFound; a file that does not decode raises
 * Exception.
 */
#include "platform/qt/Qt.Images.h"

#include "platform/qt/Qt.Text.h"

#include <QFile>

namespace vcl {

std::string ImageResourcePath(const std::string& AResourceName) { return ":/icons/" + AResourceName + ".png"; }

QImage LoadPngResource(const std::string& AResourceName) {
    const QString path = ToQString(ImageResourcePath(AResourceName));
    if (AResourceName.empty() || !QFile::exists(path)) throw EResNotFound(AResourceName);
    QImage image;
    if (!image.load(path, "PNG")) throw Exception("Resource " + AResourceName + " is not a PNG image");
    return image;
}

}  // namespace vcl
