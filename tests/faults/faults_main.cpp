/*
 * Calls enter_own_mounts before GoogleTest starts, then runs the tests.
 */
#include "small_disk.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    quillory::fault_test::enter_own_mounts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
