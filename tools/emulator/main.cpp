// Placeholder: the virtual amplifier is being written.
int main() { return 0; }
