#!/bin/sh
# Runs the tools on the demo board in a scratch directory.
echo "The demo board comes with the rating tool."
