#include "platform/gtk/destroyed_window.h"

#include "x11_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

using quillory::platform::gtk::let_window_be_destroyed_from_outside;

namespace {

struct Case {
    const char* name;
    bool ours; // the window is the one the program said may be destroyed from outside
    void (*request)(unsigned long window);
    int exit_code; // GDK's handler ends the program with 1
};

class DestroyedWindow : public ::testing::TestWithParam<Case> {};

// In a child of its own: GDK's handler ends the process.
[[noreturn]] void fail_on_window_destroyed_from_outside(const Case& test) {
    // Code 2 matches no expected outcome, so a missing display fails the cases instead of passing
    // for a GDK error.
    if (!gtk_init_check(nullptr, nullptr))
        std::exit(2);
    GtkWidget* ours = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Realizing creates the underlying window; before that gtk_widget_get_window returns null and
    // there is no X id to read.
    gtk_widget_realize(ours);
    gtk_widget_realize(other);
    let_window_be_destroyed_from_outside(gtk_widget_get_window(ours));
    unsigned long window = x11_window_id(test.ours ? ours : other);
    destroy_from_outside(window);
    test.request(window);
    // Reached only when no error ended the process earlier.
    std::exit(0);
}

TEST_P(DestroyedWindow, ErrorsEndTheProgramUnlessTheWindowIsOurs) {
    EXPECT_EXIT(fail_on_window_destroyed_from_outside(GetParam()),
                ::testing::ExitedWithCode(GetParam().exit_code), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DestroyedWindow,
    ::testing::Values(Case{"draw_onto_ours", true, copy_area_onto, 0}, Case{"map_ours", true, map_window, 0},
                      Case{"draw_onto_another", false, copy_area_onto, 1},
                      Case{"map_another", false, map_window, 1},
                      // The window's errors pass on GDK's own connection only.
                      Case{"map_ours_on_another_connection", true, map_window_from_another_gdk_display, 1}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
