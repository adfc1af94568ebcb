#pragma once
// Property metadata of classes: the part of run-time type information that the object assigner
// (ClasseUtilidades.h) reads. C++ keeps none, so every class that takes part registers itself
// and its properties once, in the start-up code of its own unit:
//
//   const TRttiClass& kCliente = RegisterClass<TCliente, TPessoa>("TCliente")
//       .Property("Nome", &TCliente::Nome, &TCliente::SetNome)    // read and write
//       .Property("Codigo", &TCliente::Codigo)                     // read only
//       .WriteOnlyProperty("Senha", &TCliente::SetSenha)           // write only
//       .Property("Endereco", &TCliente::Endereco);                // an object: TEndereco*
//
// A property is a getter `R (C::*)() const` (R the value type, or a const reference to it) and/or
// a setter `void (C::*)(P)` (P the value type, by value or const reference). Its type is the
// value type: a getter returning `TX*` (TX a TObject) makes an object property of class TX, which
// must be registered too; `std::function` is an event; a function pointer is a procedure. The
// parent is the nearest registered ancestor (TObject, always registered, by default); parents and
// the classes of object properties are looked up when asked for, so units register in any order.
//
// Threads: registration is start-up code; once the program's main block runs the metadata never
// changes and every reader is lock-free.

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.Object.h"

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

// A value whose C++ type does not fit where it is used: "Invalid class typecast".
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
};

// A property read that has no getter or written that has no setter.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

// A property value. Object properties carry the TObject* they hold (nullptr for none).
using TValue = std::any;

// Events (method references) and procedure references are kinds apart: the assigner skips them.
enum class TTypeKind { tkValue, tkClass, tkMethod, tkProcedure };

class TRttiClass;

// The type of a property. Two properties have the same type when their Handles are equal.
struct TRttiType {
    TTypeKind TypeKind;
    std::type_index Handle;  // the C++ value type; for tkClass the class itself, not the pointer

    // tkClass: the registered class; raises Exception when it is not registered.
    const TRttiClass& ClassType() const;

    bool operator==(const TRttiType&) const = default;
};

class TRttiProperty {
public:
    using TGetter = std::function<TValue(const TObject&)>;
    using TSetter = std::function<void(TObject&, const TValue&)>;

    // An empty getter or setter makes the property write-only or read-only.
    TRttiProperty(const TRttiClass& AParent, std::string AName, TRttiType APropertyType, TGetter AGetter,
                  TSetter ASetter);
    TRttiProperty(const TRttiProperty&) = delete;
    TRttiProperty& operator=(const TRttiProperty&) = delete;

    const std::string& Name() const { return FName; }
    const TRttiClass& Parent() const { return FParent; }  // the class that declares it
    const TRttiType& PropertyType() const { return FPropertyType; }
    bool IsReadable() const { return static_cast<bool>(FGetter); }
    bool IsWritable() const { return static_cast<bool>(FSetter); }

    // AInstance is an object of the declaring class or of a descendant. Without a getter (a
    // setter) raises EPropertyError; a value of another type raises EInvalidCast.
    TValue GetValue(const TObject& AInstance) const;
    void SetValue(TObject& AInstance, const TValue& AValue) const;

private:
    const TRttiClass& FParent;
    std::string FName;
    TRttiType FPropertyType;
    TGetter FGetter;
    TSetter FSetter;
};

// One registered class. Registered classes live until the program ends; code holds references.
class TRttiClass {
public:
    TRttiClass(const TRttiClass&) = delete;
    TRttiClass& operator=(const TRttiClass&) = delete;

    const std::string& ClassName() const { return FClassName; }
    std::type_index Handle() const { return FHandle; }
    // The nearest registered ancestor; nullptr for TObject.
    const TRttiClass* ClassParent() const;
    // This class or a descendant of AClass.
    bool InheritsFrom(const TRttiClass& AClass) const;

    // Own properties in the order of registration, then the parent's, up to TObject.
    std::vector<const TRttiProperty*> GetProperties() const;

    // The class of T, or of an object's own (dynamic) class. A class without registration raises
    // Exception naming it.
    template <typename T>
    static const TRttiClass& Of() {
        return Find(typeid(T));
    }
    static const TRttiClass& ClassOf(const TObject& AObject) { return Find(typeid(AObject)); }
    static const TRttiClass& Find(std::type_index AHandle);

private:
    template <typename T>
    friend class TRttiClassRegistration;
    friend struct TRttiClassRegistry;

    TRttiClass(std::string AClassName, std::type_index AHandle, std::type_index AParent);

    // Creates the class's entry; a class registered twice raises Exception.
    static TRttiClass& Add(std::string AClassName, std::type_index AHandle, std::type_index AParent);

    std::string FClassName;
    std::type_index FHandle;
    std::type_index FParentHandle;  // equal to FHandle for TObject
    std::vector<std::unique_ptr<TRttiProperty>> FProperties;
};

namespace rtti_detail {

template <typename V>
struct IsFunction : std::false_type {};
template <typename S>
struct IsFunction<std::function<S>> : std::true_type {};

// How values of the C++ type V become TValues and back.
template <typename V>
struct TPropertyValue {
    static_assert(!(std::is_pointer_v<V> && std::derived_from<std::remove_cv_t<std::remove_pointer_t<V>>, TObject>),
                  "an object property's getter returns a pointer to a non-const object");
    static constexpr TTypeKind Kind = IsFunction<V>::value ? TTypeKind::tkMethod
                                      : std::is_pointer_v<V> && std::is_function_v<std::remove_pointer_t<V>>
                                          ? TTypeKind::tkProcedure
                                          : TTypeKind::tkValue;
    using Handle = V;
    static TValue ToValue(const V& AValue) { return AValue; }
    static V FromValue(const TValue& AValue) {
        const V* value = std::any_cast<V>(&AValue);
        if (value == nullptr) throw EInvalidCast();
        return *value;
    }
};

template <typename TX>
    requires std::derived_from<TX, TObject> && (!std::is_const_v<TX>)
struct TPropertyValue<TX*> {
    static constexpr TTypeKind Kind = TTypeKind::tkClass;
    using Handle = TX;
    static TValue ToValue(TX* AValue) { return static_cast<TObject*>(AValue); }
    static TX* FromValue(const TValue& AValue) {
        TObject* const* object = std::any_cast<TObject*>(&AValue);
        if (object == nullptr) throw EInvalidCast();
        if (*object == nullptr) return nullptr;
        TX* value = dynamic_cast<TX*>(*object);
        if (value == nullptr) throw EInvalidCast();
        return value;
    }
};

}  // namespace rtti_detail

// The properties of class T, added one by one to T's registered class.
template <typename T>
class TRttiClassRegistration {
public:
    // Use RegisterClass, which checks TParent.
    TRttiClassRegistration(std::string AClassName, std::type_index AParent)
        : FClass(TRttiClass::Add(std::move(AClassName), typeid(T), AParent)) {}

    // Read only.
    template <typename C, typename R>
    TRttiClassRegistration& Property(std::string AName, R (C::*AGetter)() const) {
        return Add<std::remove_cvref_t<R>>(std::move(AName), Getter(AGetter), {});
    }

    // Read and write; the getter's and the setter's value types are the same.
    template <typename C, typename R, typename D, typename P>
    TRttiClassRegistration& Property(std::string AName, R (C::*AGetter)() const, void (D::*ASetter)(P)) {
        static_assert(std::is_same_v<std::remove_cvref_t<R>, std::remove_cvref_t<P>>,
                      "a property's getter and setter have the same value type");
        return Add<std::remove_cvref_t<R>>(std::move(AName), Getter(AGetter), Setter(ASetter));
    }

    template <typename D, typename P>
    TRttiClassRegistration& WriteOnlyProperty(std::string AName, void (D::*ASetter)(P)) {
        return Add<std::remove_cvref_t<P>>(std::move(AName), {}, Setter(ASetter));
    }

    operator const TRttiClass&() const { return FClass; }

private:
    template <typename C, typename R>
    static TRttiProperty::TGetter Getter(R (C::*AGetter)() const) {
        static_assert(std::is_base_of_v<C, T>, "the getter is a member of the class or of an ancestor");
        using V = std::remove_cvref_t<R>;
        return [AGetter](const TObject& AInstance) {
            return rtti_detail::TPropertyValue<V>::ToValue((static_cast<const T&>(AInstance).*AGetter)());
        };
    }

    template <typename D, typename P>
    static TRttiProperty::TSetter Setter(void (D::*ASetter)(P)) {
        static_assert(std::is_base_of_v<D, T>, "the setter is a member of the class or of an ancestor");
        using V = std::remove_cvref_t<P>;
        return [ASetter](TObject& AInstance, const TValue& AValue) {
            (static_cast<T&>(AInstance).*ASetter)(rtti_detail::TPropertyValue<V>::FromValue(AValue));
        };
    }

    template <typename V>
    TRttiClassRegistration& Add(std::string AName, TRttiProperty::TGetter AGetter, TRttiProperty::TSetter ASetter) {
        using Value = rtti_detail::TPropertyValue<V>;
        FClass.FProperties.push_back(std::make_unique<TRttiProperty>(
            FClass, std::move(AName), TRttiType{Value::Kind, typeid(typename Value::Handle)}, std::move(AGetter),
            std::move(ASetter)));
        return *this;
    }

    TRttiClass& FClass;
};

// Registers class T, a descendant of TParent, under its Delphi-style name.
template <typename T, typename TParent = TObject>
TRttiClassRegistration<T> RegisterClass(std::string AClassName) {
    static_assert(std::is_base_of_v<TParent, T> && !std::is_same_v<TParent, T>, "TParent is an ancestor of T");
    static_assert(std::is_base_of_v<TObject, T>, "registered classes descend from TObject");
    return TRttiClassRegistration<T>(std::move(AClassName), typeid(TParent));
}
