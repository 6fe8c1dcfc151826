#include <iostream>
int main() { std::cerr << "veska-render: not built yet\n"; return 1; }
