// Class identity by name: getClassName, getInstanceName and isKindOf. Place one macro in a class's public section.
//
// isKindOf does not always follow inheritance. Use dynamic_cast to test for a base class.
#pragma once

#include <zov/runtime/zovstring.h>

/// For the root of a hierarchy: declares the virtual isKindOf, then the virtual getInstanceName.
#define ZOV_ROOT_IDENTITY(name)                                                   \
    static ZOVString getClassName() { return name; }                              \
    virtual bool isKindOf(const ZOVString& kind) const { return kind == (name); } \
    virtual ZOVString getInstanceName() const { return name; }

/// For a derived class that is of its own kind and of every kind that `Base` accepts.
#define ZOV_CLASS_IDENTITY(name, Base)                                                                     \
    static ZOVString getClassName() { return name; }                                                       \
    bool isKindOf(const ZOVString& kind) const override { return kind == (name) || Base::isKindOf(kind); } \
    ZOVString getInstanceName() const override { return name; }

/// For a derived class that is of its own kind only.
#define ZOV_SOLE_IDENTITY(name)                                                    \
    static ZOVString getClassName() { return name; }                               \
    bool isKindOf(const ZOVString& kind) const override { return kind == (name); } \
    ZOVString getInstanceName() const override { return name; }
