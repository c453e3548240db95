// Method chains: entering and removing methods, firing order, and exception handling.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/MethodChain.h"

namespace vel::test {
namespace {

// Fires a chain of bound methods and checks what was called through one shared log. The fixture
// binds a recorder's member function to its object, the chain passes it the sender given at
// construction, and the recorder appends its name, with "!" added when it is about to throw.
// Comparing the log with an expected list therefore shows order, repetition and the place where
// firing stopped. Tests that need a method to change the chain or to throw something unusual bind
// small types of their own.
struct Recorder {
  std::string name;
  std::vector<std::string>* log;
  void* lastSender = nullptr;
  void Changed(void* sender) {
    lastSender = sender;
    log->push_back(name);
  }
  void Fails(void*) {
    // Logged before the throw, so the list shows that the method was reached even when the
    // exception ends the pass.
    log->push_back(name + "!");
    throw std::runtime_error(name);
  }
};

class MethodChainTest : public ::testing::Test {
 protected:
  TVelNotifyMethod Changed(Recorder& r) { return TVelNotifyMethod::Of<&Recorder::Changed>(&r); }
  TVelNotifyMethod Fails(Recorder& r) { return TVelNotifyMethod::Of<&Recorder::Fails>(&r); }

  int sender = 0;
  // Takes the address of `sender`, which is declared first and so outlives the chain. The tests
  // compare this address, not the value of the int.
  TVelNotifyEventChain chain{&sender};
  std::vector<std::string> log;
  Recorder a{"a", &log}, b{"b", &log}, c{"c", &log};
};

TEST_F(MethodChainTest, MethodsCompareByCodeAndObject) {
  EXPECT_EQ(Changed(a), Changed(a));
  EXPECT_NE(Changed(a), Changed(b));
  // The object is the same and only the member function differs, so the object alone must not
  // decide equality.
  EXPECT_NE(Changed(a), Fails(a));
  EXPECT_FALSE(TVelNotifyMethod{});
  EXPECT_TRUE(Changed(a));
}

TEST_F(MethodChainTest, FiresInOrderOfEntryWithTheSender) {
  // Entered as b, a, c, so that sorting by name or by the recorders' addresses would not give the
  // expected list.
  chain.Entry(Changed(b));
  chain.Entry(Changed(a));
  chain.Entry(Changed(c));
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(a.lastSender, &sender);
}

TEST_F(MethodChainTest, SameMethodTwiceIsCalledTwiceAndOneRemoveTakesBoth) {
  chain.Entry(Changed(a));
  chain.Entry(Changed(b));
  chain.Entry(Changed(a));
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));

  log.clear();
  // One call takes out the first and the third entry, which leaves b alone in the log below.
  chain.Remove(Changed(a));
  chain.Remove(Changed(c));  // not entered: nothing happens
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(MethodChainTest, UnassignedMethodIsRefusedAndLeavesTheChainUnchanged) {
  chain.Entry(Changed(a));
  try {
    // A method with an object but no code counts as unassigned, just like the empty one passed to
    // Remove below.
    chain.Entry(TVelNotifyMethod{&a, nullptr});
    FAIL() << "no exception";
  } catch (const EVelMethodChain& e) {
    EXPECT_STREQ(e.what(),
                 "TVelNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
  }
  try {
    chain.Remove(TVelNotifyMethod{});
    FAIL() << "no exception";
  } catch (const EVelMethodChain& e) {
    EXPECT_STREQ(e.what(),
                 "TVelNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
  }
  // The one entry made at the start is still there: neither refused call added or removed
  // anything.
  EXPECT_EQ(chain.Count(), 1);
}

struct Adder {
  TVelNotifyEventChain* chain;
  TVelNotifyMethod toAdd;
  bool added = false;
  void Changed(void*) {
    // Enters only on the first call, so that firing again would not make the chain longer.
    if (!added) chain->Entry(toAdd);
    added = true;
  }
};

TEST_F(MethodChainTest, EntryAddedDuringFireIsCalledInTheSamePass) {
  Adder adder{&chain, Changed(c)};
  chain.Entry(TVelNotifyMethod::Of<&Adder::Changed>(&adder));
  chain.Entry(Changed(a));
  // The pass starts with two entries, adder and a. The adder appends c behind a, and the pass
  // still reaches it, which gives a, c.
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(MethodChainTest, WithoutHandlerTheExceptionLeavesFire) {
  chain.Entry(Fails(a));
  chain.Entry(Changed(b));
  EXPECT_THROW(chain.Fire(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"a!"}));
}

TEST_F(MethodChainTest, HandlerDecidesWhetherFireGoesOn) {
  for (bool goOn : {true, false}) {
    SCOPED_TRACE(goOn);
    TVelNotifyEventChain local(&sender);
    local.Entry(Fails(a));
    local.Entry(Changed(b));
    std::string seen;
    // `cont` arrives as true, so a handler that leaves it alone lets the pass go on. With false
    // the pass ends after a, but Fire still returns normally.
    local.ExceptionHandler = [&](TVelMethodChain& from, const std::exception& e, bool& cont) {
      EXPECT_EQ(&from, &local);
      EXPECT_TRUE(cont);
      seen = e.what();
      cont = goOn;
    };
    log.clear();
    local.Fire();
    EXPECT_EQ(seen, "a");
    EXPECT_EQ(log, goOn ? (std::vector<std::string>{"a!", "b"}) : (std::vector<std::string>{"a!"}));
  }
}

TEST_F(MethodChainTest, ExceptionInsideTheHandlerBecomesAChainError) {
  chain.Entry(Fails(a));
  chain.ExceptionHandler = [](TVelMethodChain&, const std::exception&, bool&) { throw 1; };
  try {
    chain.Fire();
    FAIL() << "no exception";
  } catch (const EVelMethodChain& e) {
    EXPECT_STREQ(e.what(),
                 "TVelNotifyEventChain.DoHandleException : MUST NOT occur any kind of exception "
                 "in ExceptionHandler");
  }
}

struct ThrowsInt {
  void Changed(void*) { throw 7; }
};

TEST_F(MethodChainTest, OtherRaisedObjectsPassTheHandler) {
  ThrowsInt t;
  chain.Entry(TVelNotifyMethod::Of<&ThrowsInt::Changed>(&t));
  chain.Entry(Changed(b));
  bool asked = false;
  chain.ExceptionHandler = [&](TVelMethodChain&, const std::exception&, bool&) { asked = true; };
  // An int is not a std::exception, so the handler is not asked. The int leaves Fire with its type
  // intact, and b is not reached.
  EXPECT_THROW(chain.Fire(), int);
  EXPECT_FALSE(asked);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vel::test
