#pragma once

#include <QString>

// A small fleet in the open databases, so that the window check sees real rows in every list:
// crews, a site with a location, a cost centre, a supplier, employees, parts with prices, three
// units with readings and parts, library and attached services with parts, open and printed work
// orders with service and part lines, and posted history. Written through the program's SQL
// helpers, so it runs on either engine. Returns an empty text or the statement that failed.
QString seedWindowFleet();
