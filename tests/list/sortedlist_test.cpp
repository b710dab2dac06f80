/*
 * Tests the list templates from the bottom up: the plain vector's slots, cursor and ownership,
 * then the byte order of names, then the lists that stay sorted by name. Elements given to an
 * owning vector are made with new and die with it, which a shared death counter makes visible.
 * Positions come in two kinds: at, insertAt, extractAt and removeAt count from 0, while
 * positionOf, insert and indexOf count from 1, so that 0 can mean absent or refused. Iteration
 * uses a cursor inside the vector, set by rewind and moved by next until that returns null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "list/sortedlist.tpl"

namespace {

// An element that counts its destructions, so ownership rules can be observed.
struct Item {
    // A null `deaths` leaves the destruction uncounted; otherwise the counter must outlive the
    // item, since the destructor writes to it.
    explicit Item(std::string n = "", int* deaths = nullptr) : name(std::move(n)), deaths_(deaths) {}
    virtual ~Item() {
        if (deaths_) ++*deaths_;
    }
    std::string name;
    int* deaths_;
};

using Named = CNamed<CVector<Item> >;

std::vector<std::string> namesOf(const Named& v) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < v.count(); ++i) out.push_back(v.at(i)->name);
    return out;
}

TEST(CVector, NewAndClearedVectorsIterateNothing) {
    CVector<Item> v;
    v.rewind();
    EXPECT_EQ(v.next(), nullptr);
    EXPECT_EQ(v.at(0), nullptr);
    EXPECT_EQ(v.slotCapacity(), 2u);

    for (int i = 0; i < 5; ++i) v.push(new Item);
    // The pointers are copied out before clear, because afterwards the vector no longer knows them
    // and nobody else could free the five items.
    std::vector<Item*> kept;
    for (uint32_t i = 0; i < v.count(); ++i) kept.push_back(v.at(i));
    v.clear();
    for (Item* x : kept) delete x;  // clear forgets without destroying
    v.rewind();
    EXPECT_EQ(v.next(), nullptr);
    EXPECT_EQ(v.at(0), nullptr);
    EXPECT_EQ(v.slotCapacity(), 2u);
}

TEST(CVector, CapacityDoublesOnFullSlotsAndHalvesAtAQuarter) {
    CVector<Item> v;
    // Capacity C holds C - 1 elements; the C-th doubles it.
    const uint32_t expectedAfterPush[] = {2, 4, 4, 8, 8, 8, 8};
    for (uint32_t k = 0; k < 7; ++k) {
        v.push(new Item(std::to_string(k)));
        EXPECT_EQ(v.slotCapacity(), expectedAfterPush[k]) << "after " << k + 1 << " pushes";
    }
    // From 7 elements in 8 slots: stays 8 until the count falls from 2 to 1.
    const uint32_t expectedAfterRemove[] = {8, 8, 8, 8, 8, 4, 2};
    // The quarter is measured before the removal: with 2 elements in 8 slots the next removal
    // halves to 4, and with 1 in 4 the last one halves to 2.
    for (uint32_t k = 0; k < 7; ++k) {
        v.removeAt(0);
        EXPECT_EQ(v.slotCapacity(), expectedAfterRemove[k]) << "after " << k + 1 << " removals";
        EXPECT_EQ(v.at(v.count()), nullptr);
    }
    EXPECT_EQ(v.count(), 0u);
}

TEST(CVector, ClearResetsLargeCapacityToTwo) {
    CVector<Item> v;
    // Clear will forget the seven items, so they are owned here and the vector is empty by the
    // time both go out of scope.
    std::vector<std::unique_ptr<Item> > owned;
    for (int i = 0; i < 7; ++i) {
        owned.emplace_back(new Item);
        v.push(owned.back().get());
    }
    ASSERT_EQ(v.slotCapacity(), 8u);
    v.clear();
    EXPECT_EQ(v.slotCapacity(), 2u);
    EXPECT_EQ(v.count(), 0u);
}

TEST(CVector, InsertAtExtractAndPositionOf) {
    CVector<Item> v;
    Item* a = new Item("a");
    Item* b = new Item("b");
    Item* c = new Item("c");
    v.push(a);
    v.push(c);
    v.insertAt(1, b);
    v.insertAt(99, new Item("d"));  // beyond the end appends
    ASSERT_EQ(v.count(), 4u);
    EXPECT_EQ(v.at(1), b);
    EXPECT_EQ(v.at(3)->name, "d");
    // c sits at index 2 after b was inserted before it, so its 1-based position is 3.
    EXPECT_EQ(v.positionOf(c), 3u);
    // Same name as c but another object: positionOf goes by address, not by name.
    Item stranger("c");
    EXPECT_EQ(v.positionOf(&stranger), 0u);

    // Taking 1 from a failed positionOf's 0 wraps to 4294967295, which must count as outside and
    // give null.
    EXPECT_EQ(v.extractAt(uint32_t(0) - 1), nullptr);  // a failed lookup's position
    // Extracting passes ownership to the caller, so the item is freed here and no longer by the
    // vector.
    std::unique_ptr<Item> taken(v.extractAt(0));
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(v.count(), 3u);
    v.removeAt(7);  // outside: nothing
    EXPECT_EQ(v.count(), 3u);
}

TEST(CVector, RemoveCurrentContinuesWithTheSuccessor) {
    int deaths = 0;
    CVector<Item> v;
    for (const char* n : {"a", "b", "c"}) v.push(new Item(n, &deaths));
    v.rewind();
    EXPECT_EQ(v.next()->name, "a");
    // Removing "a" moves "b" down to index 0. The cursor has to allow for that, or the following
    // next would skip to "c".
    v.removeCurrent();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(v.next()->name, "b");
    EXPECT_EQ(v.next()->name, "c");
    v.removeCurrent();  // the last one
    EXPECT_EQ(v.next(), nullptr);
    EXPECT_EQ(v.count(), 1u);
    EXPECT_EQ(v.at(0)->name, "b");
}

TEST(CVector, OwningVectorDestroysElementsReferenceVectorDoesNot) {
    int deaths = 0;
    // These live on the stack until the test ends, so a reference vector that deleted its elements
    // would free memory that never came from new.
    Item a("a", &deaths), b("b", &deaths);
    {
        CReferenceVector<Item> refs;
        refs.push(&a);
        refs.push(&b);
    }
    EXPECT_EQ(deaths, 0);
    {
        CVector<Item> owner;
        owner.push(new Item("x", &deaths));
        owner.push(new Item("y", &deaths));
    }
    EXPECT_EQ(deaths, 2);

    // Untyped references (row positions) are never freed either.
    int rows[3] = {};
    CReferenceVector<void> positions;
    for (int& r : rows) positions.push(&r);
    EXPECT_EQ(positions.count(), 3u);
}

TEST(NameSort, OrdersBytewiseWithPrefixesFirst) {
    struct Case {
        std::string a, b;
        int sign;
    };
    // The byte 0xE9 is 233 and sorts after "z" (122) only if bytes are compared unsigned; as a
    // signed char it would be -23 and come first.
    const Case cases[] = {
        {"ABC", "abc", -1}, {"abc", "abcd", -1}, {"abcd", "b", -1}, {"abc", "abc", 0},
        {"", "a", -1},      {"\xE9", "z", 1},    {"b", "abcd", 1},
    };
    for (const Case& c : cases) {
        int r = NameSort::compare(c.a, c.b);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(CSorted, InsertKeepsNameOrderAndRefusesDuplicates) {
    Named v;
    for (const char* n : {"b", "abcd", "abc", "ABC"}) EXPECT_GT(v.insert(new Item(n)), 0u);
    EXPECT_EQ(namesOf(v), (std::vector<std::string>{"ABC", "abc", "abcd", "b"}));

    // A refused element stays with the caller. This one is on the stack, so a list that kept it
    // would later delete it wrongly.
    Item dup("abc");
    EXPECT_EQ(v.insert(&dup), 0u);
    EXPECT_EQ(namesOf(v), (std::vector<std::string>{"ABC", "abc", "abcd", "b"}));

    // The returned position is 1-based.
    EXPECT_EQ(v.insert(new Item("abca")), 3u);
    // Unlike positionOf, indexOf matches by name: `dup` itself was never stored, yet it finds
    // "abc" in second place.
    EXPECT_EQ(v.indexOf(&dup), 2u);
}

TEST(CSorted, InsertAfterARenameRaisesSortStateCorrupted) {
    Named v;
    v.insert(new Item("a"));
    v.insert(new Item("m"));
    // The list now reads "z", "m". Writing the name directly tells the list nothing, so the broken
    // order only shows at the next insert.
    v.at(0)->name = "z";  // renamed while stored: the order is now broken
    try {
        v.insert(new Item("b"));
        FAIL() << "expected a CException";
    } catch (CException* e) {
        // The exception is thrown as a pointer, so whoever catches it must free it.
        std::unique_ptr<CException> owned(e);
        EXPECT_EQ(e->text(), "sort-state corrupted");
        EXPECT_EQ(e->fileName(), "list/sortedlist.tpl");
        EXPECT_EQ(e->functionName(), "CSorted<List,Class>::insert");
        // File, function and line are compared exactly, so any change in what the exception
        // reports has to be carried over to these expectations.
        EXPECT_EQ(e->lineNumber(), 121);
    }
    EXPECT_EQ(v.count(), 3u);  // the new element stays stored and owned
}

TEST(CSorted, RemoveAndDetachWorkByName) {
    int deaths = 0;
    Named v;
    for (const char* n : {"a", "b", "c"}) v.insert(new Item(n, &deaths));
    // Kept as an address only: the object is destroyed by the remove below, and the later lookup
    // must not find it.
    Item* storedB = v.at(1);

    Item lookalike("b", &deaths);
    v.remove(&lookalike);  // destroys the stored "b", not the argument
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(v.positionOf(storedB), 0u);
    EXPECT_EQ(lookalike.name, "b");

    Item missing("q", &deaths);
    EXPECT_EQ(v.detach(&missing), nullptr);
    v.remove(&missing);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(v.count(), 2u);

    Item keyC("c");
    // Detach finds the stored "c" through a key with the same name and hands it over alive, which
    // is why the count of deaths stays at 1.
    std::unique_ptr<Item> c(v.detach(&keyC));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(namesOf(v), (std::vector<std::string>{"a"}));
}

TEST(CNamed, FindAndFindOrCreate) {
    Named v;
    // "b" is created first and "a" then goes in front of it; the elements stay where they are in
    // memory, so the pointer to "b" remains good.
    Item* b = v.findOrCreate("b");
    Item* a = v.findOrCreate("a");
    EXPECT_EQ(v.findOrCreate("b"), b);
    EXPECT_EQ(v.find("a"), a);
    EXPECT_EQ(v.find("A"), nullptr);
    EXPECT_EQ(namesOf(v), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
