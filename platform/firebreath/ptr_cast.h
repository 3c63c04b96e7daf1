// FB::ptr_cast: a checked downcast between shared references; empty when the object is of
// another class.
#pragma once

#include <boost/shared_ptr.hpp>

namespace FB {

template <class To, class From>
boost::shared_ptr<To> ptr_cast(const boost::shared_ptr<From>& from) {
    return boost::dynamic_pointer_cast<To>(from);
}

}  // namespace FB
