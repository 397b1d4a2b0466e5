// Keeps a subsystem library without sources of its own buildable.
