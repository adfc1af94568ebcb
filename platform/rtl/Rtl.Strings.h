#pragma once
// The runtime library's string lists. TStrings is the interface through which code without a
// window appends lines to whatever shows or keeps them (a TStringList in memory, the lines of a
// log pane); TStringList keeps them in memory. Indexes start at 0; an index outside 0..Count-1
// raises EListError. Texts are UTF-8.
//
// Threads: one thread at a time per list; the lines of a pane belong to the user-interface thread.

#include <string>
#include <vector>

class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    // Appends AText and returns the index of the (first) new line. A TStringList keeps AText as
    // one item; a pane's lines split it at its line breaks, as a rich-text box does.
    virtual int Add(const std::string& AText) = 0;
    virtual int Count() const = 0;
    virtual std::string Strings(int AIndex) const = 0;
    virtual void SetStrings(int AIndex, const std::string& AText) = 0;
    virtual void Clear() = 0;

    // Every line followed by CR LF ("" when there is none).
    std::string Text() const;
};

class TStringList : public TStrings {
public:
    int Add(const std::string& AText) override;
    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Strings(int AIndex) const override;
    void SetStrings(int AIndex, const std::string& AText) override;
    void Clear() override { FItems.clear(); }

private:
    std::size_t Indice(int AIndex) const;  // raises EListError when out of range

    std::vector<std::string> FItems;
};
