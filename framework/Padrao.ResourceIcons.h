#pragma once
// The program's icon set. Each TResourceIconEnum value names one PNG image that the program
// carries as a resource (Qt.Images.h: ":/icons/<ResourceName>.png"), square, its side the number
// in the name; NENHUM (empty name) stands for no icon. TResourceIcon puts an icon into an image
// control, which in this toolkit is a QLabel showing a pixmap.
//
// Threads: the values are registered at start-up and read anywhere; AssignImageFromResource runs
// on the user-interface thread.

#include "framework/Padrao.Enumeration.h"

#include <string>

class QLabel;

class TResourceIconEnum final : public TAbstractEnumeration<TResourceIconEnum> {
public:
    const std::string& ResourceName() const { return FResourceName; }

    static const TResourceIconEnum* const NENHUM;
    static const TResourceIconEnum* const CLOSE_16;
    static const TResourceIconEnum* const ERROR_16;
    static const TResourceIconEnum* const ERROR_32;
    static const TResourceIconEnum* const ERROR_64;
    static const TResourceIconEnum* const ERROR_128;
    static const TResourceIconEnum* const ERROR_256;
    static const TResourceIconEnum* const ERROR2_16;
    static const TResourceIconEnum* const ERROR2_32;
    static const TResourceIconEnum* const ERROR2_64;
    static const TResourceIconEnum* const ERROR2_128;
    static const TResourceIconEnum* const ERROR2_256;
    static const TResourceIconEnum* const INFO_16;
    static const TResourceIconEnum* const INFO_32;
    static const TResourceIconEnum* const INFO_64;
    static const TResourceIconEnum* const INFO_128;
    static const TResourceIconEnum* const INFO_256;
    static const TResourceIconEnum* const OK_16;
    static const TResourceIconEnum* const OK_32;
    static const TResourceIconEnum* const OK_64;
    static const TResourceIconEnum* const OK_128;
    static const TResourceIconEnum* const OK_256;
    static const TResourceIconEnum* const QUESTION_16;
    static const TResourceIconEnum* const QUESTION_32;
    static const TResourceIconEnum* const QUESTION_64;
    static const TResourceIconEnum* const QUESTION_128;
    static const TResourceIconEnum* const QUESTION_256;
    static const TResourceIconEnum* const WARNING_16;
    static const TResourceIconEnum* const WARNING_32;
    static const TResourceIconEnum* const WARNING_64;
    static const TResourceIconEnum* const WARNING_128;
    static const TResourceIconEnum* const WARNING_256;

private:
    explicit TResourceIconEnum(std::string AResourceName) : FResourceName(std::move(AResourceName)) {}

    std::string FResourceName;
};

class TResourceIcon {
public:
    TResourceIcon() = delete;

    // Clears the picture of AImage, then, unless AResource is nullptr or NENHUM, shows a copy of
    // the resource's PNG image in it. A resource the program lacks raises EResNotFound
    // (Qt.Images.h) and leaves the picture empty. A null AImage is left alone.
    static void AssignImageFromResource(QLabel* AImage, const TResourceIconEnum* AResource);
};
