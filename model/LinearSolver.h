#pragma once

// Solves the dense system A x = b by a singular value decomposition of A (Golub and Reinsch) and
// back-substitution, so that a singular A still gets an answer: the least-squares solution of smallest norm,
// singular values that are exactly 0 contributing nothing. Singular values that are tiny but not zero are
// divided by as they are.
//
// a holds m rows of n doubles, row after row; b holds m doubles; x receives n doubles. m and n must be at
// least 1. Returns false, and leaves x untouched, when a singular value does not converge within 30 QR
// iterations or the solution is not finite (as when A or b holds a NaN or an infinity). Uses no shared
// state: safe on any thread.
bool solveLinearSystem(int m, int n, const double* a, const double* b, double* x);
