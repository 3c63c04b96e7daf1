// FB::DOM::Node and FB::DOM::Window: thin wrappers over a page object that read its properties in
// the type the caller asks for.
#pragma once

#include "platform/firebreath/JSObject.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace FB {
namespace DOM {

class Node {
public:
    explicit Node(const JSObjectPtr& object) : m_object(object) {}
    virtual ~Node() = default;

    JSObjectPtr getJSObject() const { return m_object; }

    template <typename T>
    T getProperty(const std::string& name) const {
        return m_object->GetProperty(name).template convert_cast<T>();
    }

private:
    JSObjectPtr m_object;
};

class Window : public Node {
public:
    explicit Window(const JSObjectPtr& object) : Node(object) {}
};

typedef boost::shared_ptr<Node> NodePtr;
typedef boost::shared_ptr<Window> WindowPtr;

}  // namespace DOM
}  // namespace FB
