/*
 * TStrings::Text builds its result only through the virtual Count and Strings, so it works for any
 * subclass. TStringList keeps its lines in a vector and sends each indexed read or write through
 * Indice's bounds check.
 */
#include "platform/rtl/Rtl.Strings.h"

#include "platform/rtl/Rtl.Exceptions.h"

std::string TStrings::Text() const {
    std::string text;
    const int count = Count();
    for (int i = 0; i < count; ++i) text += Strings(i) + "\r\n";
    return text;
}

int TStringList::Add(const std::string& AText) {
    FItems.push_back(AText);
    // This is the index of the item just appended.
    return Count() - 1;
}

std::string TStringList::Strings(int AIndex) const { return FItems[Indice(AIndex)]; }

void TStringList::SetStrings(int AIndex, const std::string& AText) { FItems[Indice(AIndex)] = AText; }

std::size_t TStringList::Indice(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
    return static_cast<std::size_t>(AIndex);
}
