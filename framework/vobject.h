#pragma once
// VObject: the object tree, object names, type information and guarded pointers.
//
// A parent owns its children: the destructor detaches and destroys them, last
// added first. Objects are not copyable.

#include <memory>
#include <vector>

#include "vsignal.h"
#include "vstring.h"

// Type information: a class name and its base, enough for casts by class name.
struct VMetaObject {
    const char *className;
    const VMetaObject *superClass;
    bool inherits(const VMetaObject *other) const;
    bool inherits(const char *className) const;
};

// Put V_OBJECT(Class, Base) at the top of a class that carries type information of its own.
#define V_OBJECT(Class, Base)                                                             \
public:                                                                                  \
    static inline const VMetaObject staticMetaObject{#Class, &Base::staticMetaObject};   \
    const VMetaObject *metaObject() const override { return &staticMetaObject; }         \
                                                                                         \
private:

class VObject {
public:
    static inline const VMetaObject staticMetaObject{"VObject", nullptr};

    explicit VObject(VObject *parent = nullptr);
    virtual ~VObject();
    VObject(const VObject &) = delete;
    VObject &operator=(const VObject &) = delete;

    virtual const VMetaObject *metaObject() const { return &staticMetaObject; }
    bool inherits(const char *className) const { return metaObject()->inherits(className); }

    VObject *parent() const { return m_parent; }
    void setParent(VObject *parent);
    const std::vector<VObject *> &children() const { return m_children; }

    const VString &objectName() const { return m_objectName; }
    void setObjectName(const VString &name) { m_objectName = name; }

    // Destroys the object from the event loop, after the current dispatch.
    void deleteLater();

    // Emitted at the start of destruction, while the object is still whole as a VObject.
    VSignal<VObject *> destroyed;

    // For guarded pointers and connections.
    const std::shared_ptr<vdetail::VObjectGuard> &guard() const;

private:
    VObject *m_parent = nullptr;
    std::vector<VObject *> m_children;
    VString m_objectName;
    std::shared_ptr<vdetail::VObjectGuard> m_guard;
};

// Cast by type information; null when obj is null or not a T. Works across
// module boundaries (see VMetaObject::inherits).
template <class T>
T *vobject_cast(VObject *obj)
{
    return obj && obj->metaObject()->inherits(&T::staticMetaObject) ? static_cast<T *>(obj) : nullptr;
}

// A pointer that does not own its object and turns null when the object is destroyed.
template <class T>
class VPointer {
public:
    VPointer() = default;
    VPointer(T *object) { *this = object; }
    VPointer &operator=(T *object)
    {
        m_guard = object ? static_cast<const VObject *>(object)->guard() : nullptr;
        return *this;
    }
    T *data() const { return m_guard ? static_cast<T *>(m_guard->object) : nullptr; }
    T *operator->() const { return data(); }
    T &operator*() const { return *data(); }
    operator T *() const { return data(); }
    bool isNull() const { return data() == nullptr; }
    void clear() { m_guard.reset(); }

private:
    std::shared_ptr<vdetail::VObjectGuard> m_guard;
};
