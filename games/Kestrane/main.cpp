#include <cstdio>

int main(int, char**) {
    std::printf("Kestrane\n");
    return 0;
}
