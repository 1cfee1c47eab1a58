/*
 * Entry of the loading-window program: hands the command line to runWaitPane and returns its
 * result.
 */
#include "wait_pane.h"

int main(int argc, char** argv) {
    return runWaitPane(argc, argv);
}
