/*
 * Checks VObject's ownership tree, guarded pointers, runtime type information and deferred
 * deletion. Tracked objects append their name to a vector owned by the test as their destructor
 * runs, so the log shows both the order of destruction and whether anything was destroyed twice.
 * Each test declares that vector before the objects that write to it, which keeps it alive until
 * the last of them is gone. The deferred deletion tests also turn the VCoreApplication event loop
 * to let the pending destruction happen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcoreapplication.h"
#include "vobject.h"

namespace {

// Notes its name in a shared log when destroyed.
class Tracked : public VObject {
    V_OBJECT(Tracked, VObject)
public:
    Tracked(std::string name, std::vector<std::string> *log, VObject *parent = nullptr)
        : VObject(parent), m_name(std::move(name)), m_log(log)
    {
    }
    // Runs before the VObject base destructor, which destroys the children, so a parent's name
    // comes ahead of those of its children.
    ~Tracked() override { m_log->push_back(m_name); }

private:
    std::string m_name;
    // Borrowed from the test; the vector must outlive this object because the destructor writes to
    // it.
    std::vector<std::string> *m_log;
};

class Derived : public Tracked {
    V_OBJECT(Derived, Tracked)
public:
    using Tracked::Tracked;
};

TEST(ObjectTree, ParentDestroysChildrenLastAddedFirst)
{
    std::vector<std::string> log;
    auto *root = new Tracked("root", &log);
    // The result is not kept: root owns the new object from here and destroys it.
    new Tracked("a", &log, root);
    auto *b = new Tracked("b", &log, root);
    new Tracked("b1", &log, b);
    new Tracked("c", &log, root);
    ASSERT_EQ(root->children().size(), 3u);
    delete root;
    // root logs itself, then its children go from the back of the list: c, then b with its own
    // child b1, and a last.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "c", "b", "b1", "a"}));
}

TEST(ObjectTree, ChildDestroyedFirstLeavesItsParent)
{
    std::vector<std::string> log;
    Tracked root("root", &log);
    auto *child = new Tracked("child", &log, &root);
    // Must also take the child out of root's list, or root would destroy it a second time at the
    // end of the test.
    delete child;
    EXPECT_TRUE(root.children().empty());
}

TEST(ObjectTree, ReparentingMovesTheChild)
{
    std::vector<std::string> log;
    Tracked first("first", &log);
    auto *second = new Tracked("second", &log);
    auto *child = new Tracked("child", &log, &first);
    child->setParent(second);
    EXPECT_TRUE(first.children().empty());
    ASSERT_EQ(second->children().size(), 1u);
    EXPECT_EQ(child->parent(), second);
    delete second;
    // first is still alive here, so its name is absent; child goes with second, its new parent.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "child"}));
}

// A child that destroys a sibling while it is itself being destroyed.
class SiblingKiller : public VObject {
public:
    SiblingKiller(VObject *sibling, VObject *parent) : VObject(parent), m_sibling(sibling) {}
    ~SiblingKiller() override { delete m_sibling.data(); }

private:
    // Guarded, so if the sibling went first this is null and the delete in the destructor does
    // nothing.
    VPointer<VObject> m_sibling;
};

TEST(ObjectTree, ChildMayDestroyASiblingDuringTeardown)
{
    std::vector<std::string> log;
    auto *root = new Tracked("root", &log);
    auto *victim = new Tracked("victim", &log, root);
    new Tracked("other", &log, root);
    // Added last and therefore destroyed first: it deletes victim while root is still working
    // through its children. root must then go on to other without touching victim again.
    new SiblingKiller(victim, root);
    delete root;
    EXPECT_EQ(log, (std::vector<std::string>{"root", "victim", "other"}));
}

TEST(ObjectTree, DestroyedIsEmittedWhileTheObjectIsStillWhole)
{
    std::vector<std::string> log;
    auto *object = new Tracked("object", &log);
    object->setObjectName("named");
    VString nameSeen;
    VObject *sender = nullptr;
    // The null receiver ties the connection to no other object. The name is read inside the slot,
    // while the sender can still be used.
    object->destroyed.connect(nullptr, [&](VObject *o) {
        sender = o;
        nameSeen = o->objectName();
    });
    delete object;
    // Compares the addresses only; object is already destroyed and must not be dereferenced.
    EXPECT_EQ(sender, object);
    EXPECT_EQ(nameSeen, VString("named"));
}

TEST(GuardedPointer, TurnsNullWhenTheObjectIsDestroyed)
{
    std::vector<std::string> log;
    auto *parent = new Tracked("parent", &log);
    VPointer<Tracked> guardedParent = parent;
    VPointer<Tracked> guardedChild = new Tracked("child", &log, parent);
    VPointer<Tracked> empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(guardedParent.data(), parent);
    EXPECT_FALSE(guardedChild.isNull());
    delete parent;
    EXPECT_TRUE(guardedParent.isNull());
    // The child was never deleted directly; its guard is cleared because the parent's destruction
    // reached it.
    EXPECT_TRUE(guardedChild.isNull());
    EXPECT_EQ(static_cast<Tracked *>(guardedChild), nullptr);
}

TEST(TypeInformation, CastsAndClassNames)
{
    std::vector<std::string> log;
    Derived derived("d", &log);
    Tracked tracked("t", &log);
    VObject plain;
    EXPECT_STREQ(derived.metaObject()->className, "Derived");
    EXPECT_TRUE(derived.inherits("Tracked"));
    EXPECT_TRUE(derived.inherits("VObject"));
    EXPECT_FALSE(tracked.inherits("Derived"));
    EXPECT_EQ(vobject_cast<Tracked>(&derived), &derived);
    // The static type is no help here: the object really is a Tracked, so the cast to the more
    // derived class gives null.
    EXPECT_EQ(vobject_cast<Derived>(&tracked), nullptr);
    EXPECT_EQ(vobject_cast<Tracked>(&plain), nullptr);
    EXPECT_EQ(vobject_cast<Tracked>(static_cast<VObject *>(nullptr)), nullptr);
}

TEST(DeleteLater, DestroysFromTheEventLoop)
{
    std::vector<std::string> log;
    auto *object = new Tracked("late", &log);
    VPointer<Tracked> guarded = object;
    object->deleteLater();
    EXPECT_FALSE(guarded.isNull()) << "not inside the call";
    // The guard turning null is the sign that the loop has destroyed the object, so it serves as
    // the condition to stop on.
    EXPECT_TRUE(VCoreApplication::processEventsUntil([&] { return guarded.isNull(); }, 5000));
    EXPECT_EQ(log, std::vector<std::string>{"late"});
}

TEST(DeleteLater, ObjectDestroyedMeanwhileIsLeftAlone)
{
    std::vector<std::string> log;
    auto *object = new Tracked("once", &log);
    object->deleteLater();
    delete object;
    // Gives a deletion still pending for the object its chance to run; a second destruction would
    // add another "once" to the log.
    VCoreApplication::processEvents(0);
    EXPECT_EQ(log, std::vector<std::string>{"once"});
}

} // namespace
