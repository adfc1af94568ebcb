/*
 * Keeps the process-wide table of registered classes, keyed by C++ type, and answers lookups over
 * it. Registration calls Add to create each entry, and Find maps a type back to its entry or
 * raises with the readable type name. Each entry stores its parent only as a type handle, which is
 * resolved through Find when ClassParent is called. ClassParent, InheritsFrom and GetProperties
 * walk that chain up to TObject, so units can register in any order. Property reads and writes
 * check for a missing getter or setter before calling it.
 */
#include "framework/ClasseUtilidades.Rtti.h"

#include <cxxabi.h>

#include <cstdlib>
#include <unordered_map>

namespace {

// The C++ name of a type ("TCliente", "(anonymous namespace)::TNo") for messages.
std::string NomeDoTipo(std::type_index AHandle) {
    int status = 0;
    // __cxa_demangle returns malloc'ed memory, which std::free releases. On a non-zero status the
    // pointer is null, so the raw typeid name is returned instead.
    const std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(AHandle.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 ? nome.get() : AHandle.name();
}

}  // namespace

// Every registered class by its C++ type; TObject is there from the start.
struct TRttiClassRegistry {
    std::unordered_map<std::type_index, std::unique_ptr<TRttiClass>> classes;

    // TObject's parent handle is its own handle; ClassParent reads that as the end of every chain.
    TRttiClassRegistry() {
        classes.emplace(typeid(TObject), std::unique_ptr<TRttiClass>(new TRttiClass("TObject", typeid(TObject),
                                                                                    typeid(TObject))));
    }

    // A function-local static is built on first call. Registrations running in the start-up code
    // of any unit therefore find it ready, whatever order the units initialise in.
    static TRttiClassRegistry& Instance() {
        static TRttiClassRegistry registry;
        return registry;
    }
};

const TRttiClass& TRttiType::ClassType() const { return TRttiClass::Find(Handle); }

TRttiProperty::TRttiProperty(const TRttiClass& AParent, std::string AName, TRttiType APropertyType, TGetter AGetter,
                             TSetter ASetter)
    : FParent(AParent),
      FName(std::move(AName)),
      FPropertyType(APropertyType),
      FGetter(std::move(AGetter)),
      FSetter(std::move(ASetter)) {}

TValue TRttiProperty::GetValue(const TObject& AInstance) const {
    if (!FGetter) throw EPropertyError("Property " + FParent.ClassName() + "." + FName + " is write-only");
    return FGetter(AInstance);
}

void TRttiProperty::SetValue(TObject& AInstance, const TValue& AValue) const {
    if (!FSetter) throw EPropertyError("Property " + FParent.ClassName() + "." + FName + " is read-only");
    FSetter(AInstance, AValue);
}

TRttiClass::TRttiClass(std::string AClassName, std::type_index AHandle, std::type_index AParent)
    : FClassName(std::move(AClassName)), FHandle(AHandle), FParentHandle(AParent) {}

TRttiClass& TRttiClass::Add(std::string AClassName, std::type_index AHandle, std::type_index AParent) {
    auto& classes = TRttiClassRegistry::Instance().classes;
    // The check comes before construction, so a duplicate leaves the first entry and its
    // properties untouched.
    if (classes.contains(AHandle)) throw Exception("Class " + AClassName + " is registered twice");
    std::unique_ptr<TRttiClass> classe(new TRttiClass(std::move(AClassName), AHandle, AParent));
    // The map owns the entry. Behind its unique_ptr the object never moves, so the returned
    // reference stays valid as more classes are added.
    return *classes.emplace(AHandle, std::move(classe)).first->second;
}

const TRttiClass& TRttiClass::Find(std::type_index AHandle) {
    const auto& classes = TRttiClassRegistry::Instance().classes;
    const auto found = classes.find(AHandle);
    if (found == classes.end()) throw Exception("Class " + NomeDoTipo(AHandle) + " has no registered metadata");
    return *found->second;
}

const TRttiClass* TRttiClass::ClassParent() const {
    // The parent is looked up on every call, so an ancestor that was never registered raises here,
    // not at registration.
    return FParentHandle == FHandle ? nullptr : &Find(FParentHandle);
}

// Compares addresses while climbing the chain, which works because each type has exactly one
// entry. For TCliente → TPessoa → TObject, asking for TPessoa stops at the second step.
bool TRttiClass::InheritsFrom(const TRttiClass& AClass) const {
    for (const TRttiClass* classe = this; classe != nullptr; classe = classe->ClassParent())
        if (classe == &AClass) return true;
    return false;
}

std::vector<const TRttiProperty*> TRttiClass::GetProperties() const {
    std::vector<const TRttiProperty*> propriedades;
    // Each class's own list comes before its ancestors' lists. A name redeclared down the chain
    // therefore appears once per declaring class, nearest first.
    for (const TRttiClass* classe = this; classe != nullptr; classe = classe->ClassParent())
        for (const std::unique_ptr<TRttiProperty>& propriedade : classe->FProperties)
            propriedades.push_back(propriedade.get());
    return propriedades;
}
