/*
 * Declares linked types that a fuzzed scene can fill in through their Bind functions. Thing is the
 * hub: it holds Records in a list and through a shared pointer, and refers to scene objects and to
 * Other components. The fuzz target registers Thing and Other, while Record is reached only
 * through the fields of Thing.
 */
#pragma once
// Components with a field of every kind, so fuzzed scene files reach every path of the loader.
// Included by the fuzz target and by the test that replays its kept inputs.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tqfuzz {

enum class Shade { Light, Dark };
// The unnamed pointer only selects the overload for Shade. The names stand in the order of the
// enumerators, so a new shade needs its name at the same position.
inline std::vector<std::string> EnumNamesOf(Shade*) { return {"Light", "Dark"}; }

struct Record {
    TQ_TYPE_NAME("Fuzz.Record")
    int n = 0;
    std::string s;
    std::vector<float> xs;
    tq::Ref<tq::SceneObject> obj;
    static void Bind(tq::ClassBinder<Record>& b) {
        b.Field("n", &Record::n);
        b.Field("s", &Record::s);
        b.Field("xs", &Record::xs);
        b.Field("obj", &Record::obj);
    }
};

class Other : public tq::Component {
public:
    TQ_TYPE_NAME("Fuzz.Other")
    bool on = false;
    void Toggle() { on = !on; }
    static void Bind(tq::ClassBinder<Other>& b) {
        b.Field("on", &Other::on);
        b.Operation("Toggle", &Other::Toggle);
    }
};

class Thing : public tq::Component {
public:
    TQ_TYPE_NAME("Fuzz.Thing")
    int i = 0;
    // One byte wide, so a number such as 300 in a scene does not fit, though it would fit in i.
    unsigned char small = 0;
    double d = 0;
    bool b = false;
    std::string s;
    Shade shade = Shade::Light;
    tq::Vec2 v2{0};
    tq::Vec3 v3{0};
    tq::Color c;
    std::vector<int> ints;
    // std::vector<bool> packs its elements as bits and gives out proxies instead of bool
    // references, unlike the other lists here.
    std::vector<bool> bools;
    std::vector<Record> records;
    std::vector<std::vector<std::string>> nested;
    tq::Ref<tq::SceneObject> obj;
    tq::Ref<Other> other;
    std::vector<tq::Ref<Other>> others;
    // Null until something sets it, unlike the entries of records, which are held by value.
    std::shared_ptr<Record> shared;
    int prop = 0;
    int Prop() const { return prop; }
    void SetProp(int p) { prop = p; }
    int ReadOnly() const { return i; }
    static void Bind(tq::ClassBinder<Thing>& b) {
        b.Field("i", &Thing::i);
        b.Field("small", &Thing::small);
        b.Field("d", &Thing::d);
        b.Field("b", &Thing::b);
        b.Field("s", &Thing::s);
        b.Field("shade", &Thing::shade);
        b.Field("v2", &Thing::v2);
        b.Field("v3", &Thing::v3);
        b.Field("c", &Thing::c);
        b.Field("ints", &Thing::ints);
        b.Field("bools", &Thing::bools);
        b.Field("records", &Thing::records);
        b.Field("nested", &Thing::nested);
        b.Field("obj", &Thing::obj);
        b.Field("other", &Thing::other);
        b.Field("others", &Thing::others);
        b.Field("shared", &Thing::shared);
        // prop is not bound as a field, so its value passes through the getter and setter.
        b.Property("Prop", &Thing::Prop, &Thing::SetProp);
        b.Property("ReadOnly", &Thing::ReadOnly);
    }
};

}  // namespace tqfuzz
