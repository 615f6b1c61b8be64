#include "mcp/Program.h"

int main(int argc, char** argv)
{
    return corvantis::mcp::runProgram(argc, argv);
}
