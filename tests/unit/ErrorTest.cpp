// The application's error: message, type, stack text, ordered data and the inner chain.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/Error.h"

namespace {

using Platform::Error;

TEST(ErrorTest, KeepsDataInOrderAndTheInnerChain) {
    Error inner("socket closed", "IOException");
    inner.AddData("host", "127.0.0.1");
    Error outer("registration failed", inner);
    outer.AddData("b", "2").AddData("a", "1");

    EXPECT_EQ(outer.Message(), "registration failed");
    EXPECT_STREQ(outer.what(), "registration failed");
    ASSERT_EQ(outer.Data().size(), 2u);
    EXPECT_EQ(outer.Data()[0].first, "b");
    EXPECT_EQ(outer.Data()[1].first, "a");
    ASSERT_NE(outer.Inner(), nullptr);
    EXPECT_EQ(outer.Inner()->TypeName(), "IOException");
    EXPECT_EQ(outer.Inner()->Data().at(0).second, "127.0.0.1");
    EXPECT_EQ(outer.Inner()->Inner(), nullptr);
    EXPECT_FALSE(outer.StackTrace().empty());
}

TEST(ErrorTest, CopiesKeepTheInnerErrorAlive) {
    Error copy("x");
    {
        const Error inner("inner");
        const Error outer("outer", inner);
        copy = outer;
    }
    ASSERT_NE(copy.Inner(), nullptr);
    EXPECT_EQ(copy.Inner()->Message(), "inner");
}

TEST(ErrorTest, WrapsOtherExceptionsWithTheirTypeName) {
    try {
        throw std::out_of_range("index 9");
    } catch (...) {
        const Error wrapped = Error::FromCurrent();
        EXPECT_EQ(wrapped.Message(), "index 9");
        EXPECT_EQ(wrapped.TypeName(), "std::out_of_range");
    }
}

TEST(ErrorTest, AnErrorIsWrappedAsItIs) {
    try {
        throw Error("declined", "InvalidCastException").AddData("k", "v");
    } catch (...) {
        const Error wrapped = Error::FromCurrent();
        EXPECT_EQ(wrapped.TypeName(), "InvalidCastException");
        EXPECT_EQ(wrapped.Data().size(), 1u);
    }
}

TEST(ErrorTest, SomethingThatIsNoExceptionStillGivesAnError) {
    try {
        throw 7;
    } catch (...) {
        EXPECT_EQ(Error::FromCurrent().Message(), "unknown exception");
    }
}

}  // namespace
