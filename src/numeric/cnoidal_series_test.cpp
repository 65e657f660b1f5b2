#include "numeric/cnoidal_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Independent helpers: exact elliptic quantities and wave-averaged powers of cn^2.

double ExactE(double m) {
  return std::comp_ellint_2(std::sqrt(m)) / std::comp_ellint_1(std::sqrt(m));
}

// Mean over one wave of cn^(2k), k = 0..kmax, from the recurrence of the complete integrals.
std::vector<double> MeanCnPowers(double m, double e, int kmax) {
  std::vector<double> mean(kmax + 1);
  mean[0] = 1.0;
  mean[1] = (e - 1.0 + m) / m;
  for (int n = 1; n + 1 <= kmax; ++n) {
    mean[n + 1] =
        (2.0 * n * (2.0 * m - 1.0) * mean[n] + (2.0 * n - 1.0) * (1.0 - m) * mean[n - 1]) /
        ((2.0 * n + 1.0) * m);
  }
  return mean;
}

double Global(std::span<const CnoidalTerm3> terms, double x, double m, double e, int maxOrder) {
  double sum = 0.0;
  for (int i = 0; i <= maxOrder; ++i)
    sum += CnoidalOrderCoefficient(terms, i, m, e) * std::pow(x, i);
  return sum;
}

// eta/h through order 5 at cn^2 = cn2.
double Elevation(double x, double m, double cn2) {
  double sum = 0.0;
  for (int i = 0; i <= 5; ++i) sum += CnoidalElevationOrder(i, m, cn2) * std::pow(x, i);
  return sum;
}

double Velocity(std::span<const CnoidalVelocityTerm> terms, double delta, double m, double y2,
                double cn2, int maxOrder) {
  double sum = 0.0;
  for (int i = 0; i <= maxOrder; ++i) {
    sum += CnoidalVelocityOrder(terms, i, m, y2, cn2) * std::pow(delta, i);
  }
  return sum;
}

// delta = (eps/m) A^2 with the alpha bracket A through order 4.
double DeltaOf(double x, double m, double e) {
  const double a = Global(cnoidal_tables::Alpha(), x, m, e, 4);
  return x * a * a;
}

// An identity residual that vanishes to a given order in x = eps/m: check that it is small and
// that halving x shrinks it by about 2^order.
void ExpectVanishesToOrder(const std::function<double(double)>& residual, double x, int order,
                           const char* what) {
  // A residual of lower order would grow relative to x^order as x shrinks.
  const double r1 = std::fabs(residual(x)) / std::pow(x, order);
  const double r2 = std::fabs(residual(x / 4.0)) / std::pow(x / 4.0, order);
  EXPECT_LT(r1, 100.0) << what;
  EXPECT_LT(r2, 2.5 * std::max(r1, 0.1)) << what << " " << r1 << " " << r2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The tables against the closed-form rows of the theory's published low orders.

TEST(CnoidalTables, LowOrdersMatchPublishedRows) {
  for (double m : {0.3, 0.8, 0.999}) {
    for (double e : {0.2, 0.55}) {
      auto ubar = [&](int i) { return CnoidalOrderCoefficient(cnoidal_tables::Ubar(), i, m, e); };
      EXPECT_DOUBLE_EQ(ubar(0), 1.0);
      EXPECT_NEAR(ubar(1), 0.5 - e, 1e-14);
      EXPECT_NEAR(ubar(2), -13.0 / 120 - m / 60 - m * m / 40 + (1.0 / 3 + m / 12) * e, 1e-14);
      EXPECT_NEAR(ubar(3),
                  -361.0 / 2100 + 1899 * m / 5600 - 2689 * m * m / 16800 + 13 * m * m * m / 280 +
                      (7.0 / 75 - 103 * m / 300 + 131 * m * m / 600) * e,
                  1e-14);
      auto q = [&](int i) { return CnoidalOrderCoefficient(cnoidal_tables::Q(), i, m, e); };
      EXPECT_DOUBLE_EQ(q(0), 1.0);
      EXPECT_NEAR(q(1), m - 0.5, 1e-14);
      EXPECT_NEAR(q(2), 9.0 / 40 - 7 * m / 20 - m * m / 40, 1e-14);
      EXPECT_NEAR(q(3), -11.0 / 140 + 69 * m / 1120 + 11 * m * m / 224 + 3 * m * m * m / 140,
                  1e-14);
      auto r = [&](int i) { return CnoidalOrderCoefficient(cnoidal_tables::R(), i, m, e); };
      EXPECT_DOUBLE_EQ(r(0), 1.5);
      EXPECT_NEAR(r(1), m - 0.5, 1e-14);
      EXPECT_NEAR(r(2), 7.0 / 20 - 7 * m / 20 - m * m / 40, 1e-14);
      auto a = [&](int i) { return CnoidalOrderCoefficient(cnoidal_tables::Alpha(), i, m, e); };
      EXPECT_DOUBLE_EQ(a(0), 1.0);
      EXPECT_NEAR(a(1), 0.25 - 7 * m / 8, 1e-14);
      EXPECT_NEAR(a(2), 1.0 / 32 - 11 * m / 32 + 111 * m * m / 128, 1e-14);
      EXPECT_DOUBLE_EQ(a(5), 0.0);  // the bracket stops at order 4
      EXPECT_NEAR(CnoidalOrderCoefficient(cnoidal_tables::LFactor(), 1, m, e),
                  5.0 / 4 - 5 * m / 8 - 3 * e / 2, 1e-14);
      EXPECT_DOUBLE_EQ(CnoidalOrderCoefficient(cnoidal_tables::LFactor(), 5, m, e), 0.0);
      EXPECT_NEAR(CnoidalOrderCoefficient(cnoidal_tables::DepthRatio(), 1, m, e), 1 - e - m, 1e-14);
      EXPECT_NEAR(CnoidalOrderCoefficient(cnoidal_tables::PotentialEnergy(), 2, m, e),
                  -1.0 / 6 + 2 * e / 3 - e * e / 2 + m * (1.0 / 6 - e / 3), 1e-14);
      for (double cn2 : {0.0, 0.4, 1.0}) {
        // eta/h = 1 + eps cn^2 + eps^2 (-3/4 cn^2 + 3/4 cn^4), written in eps/m.
        EXPECT_DOUBLE_EQ(CnoidalElevationOrder(0, m, cn2), 1.0);
        EXPECT_NEAR(CnoidalElevationOrder(1, m, cn2), m * cn2, 1e-14);
        EXPECT_NEAR(CnoidalElevationOrder(2, m, cn2), m * m * (-0.75 * cn2 + 0.75 * cn2 * cn2),
                    1e-14);
        for (double y2 : {0.0, 0.8}) {
          EXPECT_DOUBLE_EQ(
              CnoidalVelocityOrder(cnoidal_tables::HorizontalVelocity(), 0, m, y2, cn2), -1.0);
          EXPECT_NEAR(CnoidalVelocityOrder(cnoidal_tables::HorizontalVelocity(), 1, m, y2, cn2),
                      0.5 - m + m * cn2, 1e-14);
        }
      }
    }
  }
}

// Identities that hold through the truncation order when the tables are combined.
TEST(CnoidalTables, IdentitiesHoldToTruncationOrder) {
  for (double m : {0.5, 0.9, 0.99}) {
    const double e = ExactE(m);
    const std::vector<double> mean = MeanCnPowers(m, e, 12);
    auto meanElevation = [&](double x) {
      double sum = 0.0;
      for (const CnoidalElevationTerm& t : cnoidal_tables::Elevation()) {
        sum += t.Coefficient * std::pow(x, t.Order) * std::pow(m, t.MPower) * mean[t.CnPower];
      }
      return sum;
    };
    // 1. The wave mean of U at any fixed level is -Ubar.
    for (double y : {0.0, 0.7, 1.0}) {
      ExpectVanishesToOrder(
          [&](double x) {
            const double delta = DeltaOf(x, m, e);
            double meanU = 0.0;
            for (const CnoidalVelocityTerm& t : cnoidal_tables::HorizontalVelocity()) {
              meanU += t.Coefficient * std::pow(delta, t.Order) * std::pow(y * y, t.YPower) *
                       mean[t.CnPower] * std::pow(m, t.MPower);
            }
            return meanU + Global(cnoidal_tables::Ubar(), x, m, e, 5);
          },
          0.1, 6, "mean U");
    }
    // 3. Bernoulli on the surface at every phase.
    for (double cn2 : {0.0, 0.3, 0.75, 1.0}) {
      ExpectVanishesToOrder(
          [&](double x) {
            const double delta = DeltaOf(x, m, e);
            const double eta = Elevation(x, m, cn2);
            const double u =
                Velocity(cnoidal_tables::HorizontalVelocity(), delta, m, eta * eta, cn2, 5);
            const double sn2 = 1.0 - cn2;
            const double dn2 = 1.0 - m * sn2;
            const double b =
                Velocity(cnoidal_tables::VerticalVelocity(), delta, m, eta * eta, cn2, 4);
            const double v2 =
                3.0 * delta * delta * delta * m * m * eta * eta * cn2 * sn2 * dn2 * b * b;
            return (u * u + v2) / 2.0 + eta - Global(cnoidal_tables::R(), x, m, e, 5);
          },
          0.1, 6, "surface Bernoulli");
    }
    // 4. h/d = 1/<eta/h>, with H/d = eps h/d.
    ExpectVanishesToOrder(
        [&](double x) {
          const double dOverH = meanElevation(x);
          return Global(cnoidal_tables::DepthRatio(), x / dOverH, m, e, 5) - 1.0 / dOverH;
        },
        0.1, 6, "depth ratio");
    // 5. F^2 A^2 = (h/d)^3 through order 4.
    ExpectVanishesToOrder(
        [&](double x) {
          const double dOverH = meanElevation(x);
          const double f = Global(cnoidal_tables::LFactor(), x / dOverH, m, e, 4);
          const double a = Global(cnoidal_tables::Alpha(), x, m, e, 4);
          return f * f * a * a - std::pow(1.0 / dOverH, 3);
        },
        0.1, 5, "length factor");
    // 6. Crest eta/h = 1 + eps, trough eta/h = 1, at every order.
    for (int i = 2; i <= 5; ++i) {
      EXPECT_NEAR(CnoidalElevationOrder(i, m, 1.0), 0.0, 1e-12);
      EXPECT_NEAR(CnoidalElevationOrder(i, m, 0.0), 0.0, 1e-12);
    }
  }
}

// The integral series are the wave averages of the elevation and velocity series.
TEST(CnoidalTables, IntegralSeriesAreWaveAverages) {
  const double m = 0.95;
  const double e = ExactE(m);
  const std::vector<double> mean = MeanCnPowers(m, e, 12);
  auto average = [&](const std::function<double(double)>& f, int kmax) {
    // f is a polynomial in cn^2 of degree <= kmax; average it through its coefficients.
    std::vector<double> values(kmax + 1), coef(kmax + 1, 0.0);
    // Interpolate at kmax + 1 nodes and convert to monomial coefficients (small Vandermonde).
    std::vector<std::vector<double>> a(kmax + 1, std::vector<double>(kmax + 2));
    for (int r = 0; r <= kmax; ++r) {
      const double t = static_cast<double>(r) / kmax;
      for (int col = 0; col <= kmax; ++col) a[r][col] = std::pow(t, col);
      a[r][kmax + 1] = f(t);
    }
    for (int col = 0; col <= kmax; ++col) {
      for (int r = col + 1; r <= kmax; ++r) {
        const double factor = a[r][col] / a[col][col];
        for (int k = col; k <= kmax + 1; ++k) a[r][k] -= factor * a[col][k];
      }
    }
    for (int r = kmax; r >= 0; --r) {
      double s = a[r][kmax + 1];
      for (int k = r + 1; k <= kmax; ++k) s -= a[r][k] * coef[k];
      coef[r] = s / a[r][r];
    }
    double sum = 0.0;
    for (int k = 0; k <= kmax; ++k) sum += coef[k] * mean[k];
    return sum;
  };
  ExpectVanishesToOrder(
      [&](double x) {
        const double dOverH = average([&](double cn2) { return Elevation(x, m, cn2); }, 5);
        const double meanSquare =
            average([&](double cn2) { return std::pow(Elevation(x, m, cn2), 2); }, 10);
        const double potential = (meanSquare - dOverH * dOverH) / 2.0;
        double series = 0.0;
        for (int i = 2; i <= 5; ++i) {
          series +=
              CnoidalOrderCoefficient(cnoidal_tables::PotentialEnergy(), i, m, e) * std::pow(x, i);
        }
        return potential - series;
      },
      0.1, 6, "potential energy");
  ExpectVanishesToOrder(
      [&](double x) {
        const double dOverH = average([&](double cn2) { return Elevation(x, m, cn2); }, 5);
        const double ubar = Global(cnoidal_tables::Ubar(), x, m, e, 5);
        const double impulse = ubar * dOverH - Global(cnoidal_tables::Q(), x, m, e, 5);
        double kinetic = 0.0;
        for (int i = 2; i <= 5; ++i) {
          kinetic +=
              CnoidalOrderCoefficient(cnoidal_tables::KineticEnergy(), i, m, e) * std::pow(x, i);
        }
        return ubar * impulse / 2.0 - kinetic;
      },
      0.1, 6, "kinetic energy");
}
