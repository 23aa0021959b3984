#pragma once

// Kept apart from the tests: Xlib's macros (None, Bool, Window) clash with gtest's names and ours.

// Destroys the X window through a connection of its own, as another client would, and waits until the
// server has done it.
void destroy_from_outside(unsigned long window);

// Requests on GDK's connection that fail once the window is gone, each waited for to its answer.
void copy_area_onto(unsigned long window); // BadDrawable
void map_window(unsigned long window);     // BadWindow
