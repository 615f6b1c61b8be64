/*
 * Calls settleProcessZone() before runProgram(), whose result becomes the exit status.
 */
#include "mcp/Program.h"
#include "util/LocalTime.h"

int main(int argc, char** argv)
{
    corvantis::LocalTime::settleProcessZone();
    return corvantis::mcp::runProgram(argc, argv);
}
