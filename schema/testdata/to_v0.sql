-- Version 1 changed only rows (automatic card bills), not the shape.
PRAGMA user_version = 0;
