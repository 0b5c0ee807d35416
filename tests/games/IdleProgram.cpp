// Stands in for a running game: waits until its standard input is closed.
#include <cstdio>

int main()
{
    while (std::getchar() != EOF) {
    }
    return 0;
}
