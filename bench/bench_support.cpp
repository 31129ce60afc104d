// Shared by the benchmark programs; filled in with the first of them.
