// FB::JSAPIAuto: a scripting object whose page methods and properties are member functions
// registered by name. FB::make_method and FB::make_property wrap a member function so that the
// page's arguments are converted to the bound types (a failed conversion is a script error and the
// member is not called) and the result is handed back as an FB::variant.
#pragma once

#include "platform/firebreath/JSAPI.h"
#include "platform/firebreath/script_error.h"

#include <boost/function.hpp>

#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace FB {

typedef boost::function<variant(const VariantList&)> CallMethodFunctor;

struct PropertyFunctors {
    boost::function<variant()> get;
    boost::function<void(const variant&)> set;  // empty: the property is read-only
};

namespace detail {

template <typename T>
using Plain = typename std::decay<T>::type;

template <typename A>
Plain<A> convertArgument(const VariantList& args, size_t index) {
    const variant value = index < args.size() ? args[index] : variant();
    try {
        return value.convert_cast<Plain<A>>();
    } catch (const std::exception&) {
        throw script_error("Invalid argument " + std::to_string(index + 1));
    }
}

template <typename C, typename R, typename... A, size_t... I>
variant callMember(C* object, R (C::*method)(A...), const VariantList& args, std::index_sequence<I...>) {
    if (args.size() > sizeof...(A)) throw script_error("Too many arguments");
    // Converted inside braces, which run left to right, so that the first argument that fails is
    // the one the error names; the order of a call's own arguments is left open.
    [[maybe_unused]] std::tuple<Plain<A>...> converted{convertArgument<A>(args, I)...};
    if constexpr (std::is_void<R>::value) {
        (object->*method)(std::move(std::get<I>(converted))...);
        return variant();
    } else {
        return variant((object->*method)(std::move(std::get<I>(converted))...));
    }
}

}  // namespace detail

template <typename C, typename R, typename... A>
CallMethodFunctor make_method(C* object, R (C::*method)(A...)) {
    return [object, method](const VariantList& args) {
        return detail::callMember(object, method, args, std::index_sequence_for<A...>());
    };
}

template <typename C, typename R>
PropertyFunctors make_property(C* object, R (C::*getter)()) {
    PropertyFunctors functors;
    functors.get = [object, getter] { return variant((object->*getter)()); };
    return functors;
}

template <typename C, typename R, typename V>
PropertyFunctors make_property(C* object, R (C::*getter)(), void (C::*setter)(V)) {
    PropertyFunctors functors = make_property(object, getter);
    functors.set = [object, setter](const variant& value) {
        VariantList args{value};
        detail::callMember(object, setter, args, std::index_sequence_for<V>());
    };
    return functors;
}

class JSAPIAuto : public JSAPIImpl {
public:
    // `console`: see JSAPIImpl.
    explicit JSAPIAuto(const std::string& description, const BrowserHostPtr& console = BrowserHostPtr())
        : JSAPIImpl(console), m_description(description) {}

    bool HasMethod(const std::string& name) const override;
    bool HasProperty(const std::string& name) const override;
    variant Invoke(const std::string& name, const VariantList& args) override;
    variant GetProperty(const std::string& name) override;
    void SetProperty(const std::string& name, const variant& value) override;

    const std::string& description() const { return m_description; }

protected:
    void registerMethod(const std::string& name, const CallMethodFunctor& method);
    void registerProperty(const std::string& name, const PropertyFunctors& property);

private:
    std::string m_description;
    std::map<std::string, CallMethodFunctor> m_methods;
    std::map<std::string, PropertyFunctors> m_properties;
};

}  // namespace FB
