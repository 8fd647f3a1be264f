#pragma once
// Cached pointers to sibling components. Components are copied when templates
// are instantiated; a copied cache would point into the template, so a copy
// starts empty and is filled again by the copy's own set-up.
#include <vector>

namespace dw::kit {

template <class T> struct Link {
    T* p = nullptr;
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { p = nullptr; return *this; }
    Link& operator=(T* v) { p = v; return *this; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

template <class T> struct LinkList {
    std::vector<T*> items;
    LinkList() = default;
    LinkList(const LinkList&) {}
    LinkList& operator=(const LinkList&) { items.clear(); return *this; }
};

}  // namespace dw::kit
