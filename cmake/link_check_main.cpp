// The program of a layer check: it is linked, never run.
int main() { return 0; }
