#pragma once
// The root of the program's class hierarchies that compare objects of unknown class.

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    // Identity unless a class defines its own equality.
    virtual bool Equals(const TObject* AValue) const { return AValue == this; }
};
