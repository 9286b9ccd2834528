/*
 * Puts a missing or broken handle in a standard stream's place, calls StandardStreams, and
 * restores the original before the closing expectations.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "standard_streams.h"

namespace {

TEST(StandardStreamsWin32Test, AMissingInputReadsAsAnEmptyOne) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  ASSERT_TRUE(StandardStreams::OpenClosedOnes());
  HANDLE given = GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  // Starts at 1 so that the 0 expected below must come from ReadFile.
  DWORD read = 1;
  const bool ok = ReadFile(given, &byte, 1, &read, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, input);
  CloseHandle(given);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read, 0u);
}

TEST(StandardStreamsWin32Test, WritesToAClosedPipeAreNoFailure) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  // With its only reader closed, the pipe refuses the write, which WriteOut must report as
  // success.
  CloseHandle(reader);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, writer);
  const bool written = StandardStreams::WriteOut("xfrate 1.0\n");
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  CloseHandle(writer);
  EXPECT_TRUE(written);
}

}  // namespace
