/*
 * Keeps one name-to-functor table for methods and one for properties. The protected register calls
 * fill them, and the page-facing calls look a name up and run the stored functor. An unknown name,
 * or a write to a property with no setter, becomes a script_error.
 */
#include "platform/firebreath/JSAPIAuto.h"

namespace FB {

// Registering a name a second time replaces the earlier functor.
void JSAPIAuto::registerMethod(const std::string& name, const CallMethodFunctor& method) { m_methods[name] = method; }

void JSAPIAuto::registerProperty(const std::string& name, const PropertyFunctors& property) {
    m_properties[name] = property;
}

bool JSAPIAuto::HasMethod(const std::string& name) const { return m_methods.count(name) != 0; }

bool JSAPIAuto::HasProperty(const std::string& name) const { return m_properties.count(name) != 0; }

variant JSAPIAuto::Invoke(const std::string& name, const VariantList& args) {
    auto found = m_methods.find(name);
    if (found == m_methods.end()) throw script_error("No such method: " + name);
    // Whatever the functor throws, argument conversion errors included, reaches the caller
    // unchanged.
    return found->second(args);
}

variant JSAPIAuto::GetProperty(const std::string& name) {
    auto found = m_properties.find(name);
    if (found == m_properties.end()) throw script_error("No such property: " + name);
    return found->second.get();
}

void JSAPIAuto::SetProperty(const std::string& name, const variant& value) {
    auto found = m_properties.find(name);
    if (found == m_properties.end()) throw script_error("No such property: " + name);
    if (!found->second.set) throw script_error("Property is read-only: " + name);
    found->second.set(value);
}

}  // namespace FB
