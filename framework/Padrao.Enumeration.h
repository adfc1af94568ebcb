#pragma once
// Class-based enumerations: each value of a closed set is one object of the concrete class T,
// created once by the start-up code of the unit that declares T's values and owned by T's
// registry until the program ends. Code holds `const T*`; nullptr means "no value".
//
// The family is generic over T (CRTP: T derives from the family passing itself) and, from the
// second level on, over the code type C. A derived enumeration replaces the code comparison by
// declaring its own `static bool CodigoEquals(const C&, const C&)`; searches call T's.
//
// Threads: construction takes T's registration lock; every reader is lock-free and safe once
// start-up has registered all values, because the registry never changes afterwards.

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.Object.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

using SmallInt = std::int16_t;

template <typename T>
using TEnumerationEvent = std::function<void(const T*)>;

template <typename T>
class TAbstractEnumeration : public TObject {
public:
    TAbstractEnumeration(const TAbstractEnumeration&) = delete;
    TAbstractEnumeration& operator=(const TAbstractEnumeration&) = delete;
    ~TAbstractEnumeration() override {
        // Only a construction that failed after registering leaves the registry pointing here.
        if (FTearingDown) return;
        std::vector<T*>& values = GetRegistry().values;
        if (!values.empty() && values.back() == this) values.pop_back();
    }

    std::int32_t Ordinal() const { return FOrdinal; }

    virtual std::string ToString() const { return std::to_string(FOrdinal); }

    // 0 when equal; otherwise the order of the two objects' addresses (not their ordinals).
    virtual int CompareTo(const T* AValue) const {
        if (Equals(AValue)) return 0;
        return std::less<const void*>{}(this, AValue) ? -1 : 1;
    }

    // Same concrete class and same ordinal.
    bool Equals(const TObject* AValue) const override {
        return AValue != nullptr && typeid(*AValue) == typeid(*this) &&
               static_cast<const TAbstractEnumeration*>(AValue)->FOrdinal == FOrdinal;
    }

    // A fresh snapshot of every value in ordinal order.
    static std::vector<const T*> Values() {
        const Registry& registry = GetRegistry();
        return {registry.values.begin(), registry.values.end()};
    }

    static int Size() { return static_cast<int>(GetRegistry().values.size()); }

    static const T* ValueOf(int AIndex) {
        const Registry& registry = GetRegistry();
        if (AIndex < 0 || AIndex >= static_cast<int>(registry.values.size())) throw EArgumentOutOfRangeException();
        return registry.values[static_cast<std::size_t>(AIndex)];
    }

    static bool EqualsIn(const T* AValue, std::span<const T* const> AValues) { return IndexOf(AValue, AValues) >= 0; }
    static bool EqualsIn(const T* AValue, std::initializer_list<const T*> AValues) {
        return EqualsIn(AValue, std::span<const T* const>(AValues.begin(), AValues.size()));
    }

    // Position of the first element equal to AValue (the element's Equals decides), or -1.
    static int IndexOf(const T* AValue, std::span<const T* const> AValues) {
        for (std::size_t i = 0; i < AValues.size(); ++i)
            if (AValues[i] != nullptr && AValues[i]->Equals(AValue)) return static_cast<int>(i);
        return -1;
    }
    static int IndexOf(const T* AValue, std::initializer_list<const T*> AValues) {
        return IndexOf(AValue, std::span<const T* const>(AValues.begin(), AValues.size()));
    }

    static void ForEach(const TEnumerationEvent<T>& AMethod) {
        for (const T* value : Values()) AMethod(value);
    }

protected:
    TAbstractEnumeration() {
        Registry& registry = GetRegistry();
        const std::lock_guard lock(registry.lock);
        FOrdinal = static_cast<std::int32_t>(registry.values.size());
        registry.values.push_back(static_cast<T*>(this));
    }

    static const T* FindFirst(const std::function<bool(const T*)>& APredicate, const T* ADefault) {
        for (const T* value : GetRegistry().values)
            if (APredicate(value)) return value;
        return ADefault;
    }

private:
    // The values of T, owned; destroyed at program exit after everything that used them.
    struct Registry {
        std::mutex lock;
        std::vector<T*> values;
        ~Registry() {
            FTearingDown = true;
            for (auto it = values.rbegin(); it != values.rend(); ++it) delete *it;
        }
    };

    static Registry& GetRegistry() {
        static Registry registry;
        return registry;
    }

    static inline bool FTearingDown = false;
    std::int32_t FOrdinal = 0;
};

template <typename T, typename C>
class TAbstractCodigoEnum : public TAbstractEnumeration<T> {
public:
    const C& Codigo() const { return FCodigo; }

    // The default code comparison; T may declare its own with the same signature.
    static bool CodigoEquals(const C& ALeft, const C& ARight) { return ALeft == ARight; }

    static const T* SearchByCodigo(const C& ACodigo, const T* ADefault = nullptr) {
        return TAbstractEnumeration<T>::FindFirst(
            [&ACodigo](const T* AValue) { return T::CodigoEquals(AValue->Codigo(), ACodigo); }, ADefault);
    }

protected:
    explicit TAbstractCodigoEnum(C ACodigo) : FCodigo(std::move(ACodigo)) {}

private:
    C FCodigo;
};

template <typename T, typename C>
class TAbstractCodigoDescricaoEnum : public TAbstractCodigoEnum<T, C> {
public:
    const std::string& Descricao() const { return FDescricao; }

    // "<code> - <description>", e.g. "1 - Backup".
    std::string ToString() const override { return CodigoAsText(this->Codigo()) + " - " + FDescricao; }

protected:
    TAbstractCodigoDescricaoEnum(C ACodigo, std::string ADescricao)
        : TAbstractCodigoEnum<T, C>(std::move(ACodigo)), FDescricao(std::move(ADescricao)) {}

private:
    static std::string CodigoAsText(const C& ACodigo) {
        if constexpr (std::is_arithmetic_v<C>) return std::to_string(ACodigo);
        else return std::string(ACodigo);
    }

    std::string FDescricao;
};

template <typename T>
class TAbstractNumericCodigoDescricaoEnum : public TAbstractCodigoDescricaoEnum<T, SmallInt> {
protected:
    using TAbstractCodigoDescricaoEnum<T, SmallInt>::TAbstractCodigoDescricaoEnum;
};
