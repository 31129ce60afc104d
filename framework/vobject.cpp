#include "vobject.h"

#include <algorithm>
#include <cstring>

#include "veventdispatcher.h"

// A module built with hidden symbols keeps its own copy of the type
// information of every framework class it uses, so the same class can have two
// VMetaObjects in one process: the class name decides when the addresses differ.
bool VMetaObject::inherits(const VMetaObject *other) const
{
    if (!other)
        return false;
    for (const VMetaObject *meta = this; meta; meta = meta->superClass)
        if (meta == other || std::strcmp(meta->className, other->className) == 0)
            return true;
    return false;
}

bool VMetaObject::inherits(const char *name) const
{
    for (const VMetaObject *meta = this; meta; meta = meta->superClass)
        if (std::strcmp(meta->className, name) == 0)
            return true;
    return false;
}

VObject::VObject(VObject *parent) : m_guard(std::make_shared<vdetail::VObjectGuard>(this))
{
    setParent(parent);
}

VObject::~VObject()
{
    destroyed.emit(this);
    // From here on guarded pointers read null and connections to this object are dropped.
    m_guard->object = nullptr;
    // Last added first. A child may destroy siblings or other children while it
    // goes; they take themselves out of m_children, so look again every time.
    while (!m_children.empty()) {
        VObject *child = m_children.back();
        m_children.pop_back();
        child->m_parent = nullptr;
        delete child;
    }
    if (m_parent)
        std::erase(m_parent->m_children, this);
}

void VObject::setParent(VObject *parent)
{
    if (parent == m_parent)
        return;
    if (m_parent)
        std::erase(m_parent->m_children, this);
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.push_back(this);
}

void VObject::deleteLater()
{
    VEventDispatcher::instance()->post([guard = m_guard] {
        if (VObject *object = guard->object)
            delete object;
    });
}

const std::shared_ptr<vdetail::VObjectGuard> &VObject::guard() const
{
    return m_guard;
}

namespace vdetail {

std::shared_ptr<VObjectGuard> guardOf(const VObject *object)
{
    return object ? object->guard() : nullptr;
}

} // namespace vdetail
